// One operation of the library per run, called as a host calls it, for the
// anomaly tests that watch or disturb a whole process (a crash at every
// point, an I/O error at every point). Paths come from the command line; the
// configuration file lies beside this program, so those tests run a copy of
// it in a folder of their own.
//
//   anomaly_driver OPERATION ARGUMENTS...
//
// Exit status: 0 when the call returned success, 1 when it returned
// failure, 2 for a wrong command line. The result is printed too.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "KivUtils.h"

namespace {

using Text = std::basic_string<KivWChar>;

// UTF-8 (the command line on Linux; on Windows wmain hands UTF-16 to the
// wide entry below).
Text Widen(const char* text) {
  Text wide;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  while (*bytes != 0) {
    unsigned long c = *bytes++;
    int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    c &= more == 3 ? 0x07 : more == 2 ? 0x0F : more == 1 ? 0x1F : 0x7F;
    for (; more > 0 && (*bytes & 0xC0) == 0x80; --more) c = (c << 6) | (*bytes++ & 0x3F);
    if (c >= 0x10000) {
      c -= 0x10000;
      wide.push_back(static_cast<KivWChar>(0xD800 + (c >> 10)));
      wide.push_back(static_cast<KivWChar>(0xDC00 + (c & 0x3FF)));
    } else {
      wide.push_back(static_cast<KivWChar>(c));
    }
  }
  return wide;
}

// Records owned here; the lists hold their addresses, as a host's do.
struct DownloadRecords {
  std::vector<std::unique_ptr<DownloadRecord>> owned;
  DownloadRecordList list;
};

DownloadRecords MakeDownloads(const std::vector<Text>& keys) {
  DownloadRecords records;
  for (const Text& key : keys) {
    records.owned.push_back(std::make_unique<DownloadRecord>());
    DownloadRecord& record = *records.owned.back();
    record.FileInfo.Key = key.c_str();
    record.FileInfo.Url = (Text(KIV_WTEXT("https://downloads.example.com/")) + key + KIV_WTEXT(".apk")).c_str();
    record.FileInfo.FileSize = 4096 + key.size();
    records.list.push_back(&record);
  }
  return records;
}

struct HistoryRecords {
  std::vector<std::unique_ptr<DownloadFileInfo>> owned;
  DownloadFileInfoList list;
};

HistoryRecords MakeHistory(const std::vector<Text>& keys) {
  HistoryRecords records;
  for (const Text& key : keys) {
    records.owned.push_back(std::make_unique<DownloadFileInfo>());
    DownloadFileInfo& record = *records.owned.back();
    record.Key = key.c_str();
    record.DownloadedTime = 1715941800 + static_cast<int>(key.size());
    records.list.push_back(&record);
  }
  return records;
}

KivPCSeting SettingsNumbered(int n) {
  KivPCSeting settings;
  std::memset(&settings, 0, sizeof settings);
  settings.ExitOption = n % 2;
  settings.DownloadTaskAutoLevel = 1 + n % 3;
  const Text path = Text(KIV_WTEXT("d:/downloads/")) + Widen(std::to_string(n).c_str());
  std::memcpy(settings.SavePath, path.c_str(), (path.size() + 1) * sizeof(KivWChar));
  settings.MaxDownloadCount = 3 + n;
  settings.DownloadCompleteAudio = n % 2;
  settings.InstallTaskAutoLevel = n % 2;
  settings.InstallSavePath = 1 - n % 2;
  settings.UpdataAutoLevel = 1 + n;
  return settings;
}

const char kUsage[] =
    "usage: anomaly_driver OPERATION ARGUMENTS...\n"
    "  list-save PATH KEY...        KivUtilsSaveDownloadList of records KEY...\n"
    "  list-remove PATH KEY...      KivUtilsRemoveDownloadList\n"
    "  history-save PATH KEY...     KivUtilsSaveGameHistoryList\n"
    "  history-remove PATH KEY...   KivUtilsRemoveGameHistoryList\n"
    "  config-value SECTION KEY VALUE   SaveConfigValue (the INI beside this program)\n"
    "  settings N                   SaveKivPCSeting of settings numbered N\n"
    "  default-ini                  CreateKivPCDefaultIniFile\n"
    "  extract DESTINATION ARCHIVE  UnZipAllFile\n";

int Run(const std::vector<Text>& args) {
  if (args.empty()) return -1;
  const Text& operation = args[0];
  const std::vector<Text> rest(args.begin() + 1, args.end());
  auto is = [&](const char* name, std::size_t at_least) {
    return operation == Widen(name) && rest.size() >= at_least;
  };
  if (is("list-save", 1) || is("list-remove", 1)) {
    DownloadRecords records = MakeDownloads(std::vector<Text>(rest.begin() + 1, rest.end()));
    return operation == Widen("list-save") ? KivUtilsSaveDownloadList(&records.list, rest[0].c_str())
                                           : KivUtilsRemoveDownloadList(&records.list, rest[0].c_str());
  }
  if (is("history-save", 1) || is("history-remove", 1)) {
    HistoryRecords records = MakeHistory(std::vector<Text>(rest.begin() + 1, rest.end()));
    return operation == Widen("history-save") ? KivUtilsSaveGameHistoryList(&records.list, rest[0].c_str())
                                              : KivUtilsRemoveGameHistoryList(&records.list, rest[0].c_str());
  }
  if (is("config-value", 3)) return SaveConfigValue(rest[0].c_str(), rest[1].c_str(), rest[2].c_str());
  if (is("settings", 1)) {
    int n = 0;
    for (KivWChar c : rest[0]) n = n * 10 + (c - '0');
    const KivPCSeting settings = SettingsNumbered(n);
    return SaveKivPCSeting(&settings);
  }
  if (is("default-ini", 0)) return CreateKivPCDefaultIniFile();
  if (is("extract", 2)) return UnZipAllFile(rest[0].c_str(), rest[1].c_str());
  return -1;
}

int Report(int result) {
  if (result < 0) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  std::printf("result %d\n", result);
  return result == 1 ? 0 : 1;
}

}  // namespace

#ifdef _WIN32
// Linked with -municode: the arguments arrive as UTF-16.
int wmain(int argc, wchar_t** argv) {
  std::vector<Text> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return Report(Run(args));
}
#else
int main(int argc, char** argv) {
  std::vector<Text> args;
  for (int i = 1; i < argc; ++i) args.push_back(Widen(argv[i]));
  return Report(Run(args));
}
#endif
