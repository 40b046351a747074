// The sample host: does what the desktop program does with KivUtils.dll and
// prints the result of each step. It loads the DLL through its import
// library and finds its data files beside the DLL:
//   UbrCustom.dat     the safety library (permissions, packages, levels)
//   UbrConfig.dat     the driver catalogue
//   ExampleApp.apk    a "downloaded" package (a small zip archive)
//
//   sample_host.exe [FILE]    digests and rates FILE instead of ExampleApp.apk
// Exits with 1 when a step did not give the result the sample data gives.
#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>

#include "KivUtils.h"

namespace {

// Relies on the DLL already being loaded through the import library. The result is empty when no
// handle or file name is found. A path with no backslash gives npos to substr, which keeps the
// whole path.
std::wstring LibraryDirectory() {
  wchar_t path[MAX_PATH] = L"";
  HMODULE module = GetModuleHandleW(L"KivUtils.dll");
  if (module == nullptr || GetModuleFileNameW(module, path, MAX_PATH) == 0) return std::wstring();
  std::wstring directory(path);
  return directory.substr(0, directory.find_last_of(L'\\'));
}

void Step(const wchar_t* title) { std::wprintf(L"\n== %ls\n", title); }

// The steps whose result was not the one the sample data gives.
int g_unexpected = 0;

// Counts each failed check toward the exit code and returns 1 or 0, so the result can be printed
// inline.
int Expect(bool ok, const wchar_t* what) {
  if (!ok) {
    std::wprintf(L"!! unexpected: %ls\n", what);
    ++g_unexpected;
  }
  return ok ? 1 : 0;
}

// The permissions the sample package asks for, as its manifest would list them.
const wchar_t* const kRequestedPermissions[] = {
    L"android.permission.INTERNET", L"android.permission.CAMERA", L"android.permission.SEND_SMS",
    L"android.permission.BIND_EXAMPLE_SERVICE",  // not in the safety library
};

// Lists returned by the DLL are released through its own release functions, not by delete.
struct HistoryListDeleter {
  void operator()(DownloadFileInfoList* list) const { KivUtilsReleseDownloadHistoryList(list); }
};
struct DownloadListDeleter {
  void operator()(DownloadRecordList* list) const { KivUtilsReleseDownloadList(list); }
};

// The typical request: look the package's permissions and digest up in the
// safety library, rate it and keep it in the download history.
void RatePackage(const std::wstring& directory, const std::wstring& package) {
  Step(L"safety library");
  std::wprintf(L"OpenSafetyLibrary()          : %d (kept for older hosts; opens nothing)\n", OpenSafetyLibrary());
  const std::wstring libraryFile = directory + L"\\UbrCustom.dat";
  // A null document is not treated as fatal. The later lookups and CloseSafetyLibrary are still
  // given it, and only the Expect below records the failure.
  KivXmlDocument* library = OpenKivEncodeFile(libraryFile.c_str());
  std::wprintf(L"OpenKivEncodeFile            : %ls\n", library ? L"opened UbrCustom.dat" : L"null (no library)");
  Expect(library != nullptr, L"OpenKivEncodeFile");

  Step(L"downloaded package");
  // Starts empty, so the MD5 prints as an empty string if nothing is written into it.
  wchar_t md5[33] = L"";
  GetFileMD5(package.c_str(), md5);
  std::wprintf(L"file                         : %ls\n", package.c_str());
  std::wprintf(L"GetFileMD5                   : %ls\n", md5);
  std::wprintf(L"CalcFileCrc                  : %08x\n", static_cast<unsigned>(CalcFileCrc(package.c_str())));
  std::wprintf(L"CalcFileSize                 : %d bytes\n", CalcFileSize(package.c_str()));

  Step(L"permission lookups");
  // Sums the scores of the permissions the library knows. Unknown ones, like the last entry, add
  // nothing.
  int score = 0;
  for (const wchar_t* name : kRequestedPermissions) {
    auto record = std::make_unique<PermissionInfo>();  // 2564 bytes: not on the stack
    *record = PermissionInfo{};
    // The record was zeroed just before, so the name ends at the first zero after at most 127
    // copied characters.
    wcsncpy(record->enname, name, 127);
    const int found = GetPermissionInfo(library, record.get());
    std::wprintf(L"GetPermissionInfo            : %d  %ls", found, name);
    if (found) {
      std::wprintf(L" -> \"%ls\", scores %d\n", record->cnname, record->scores);
      score += record->scores;
    } else {
      std::wprintf(L" -> not in the library\n");
    }
  }

  Step(L"rating");
  auto rate = std::make_unique<RateInfo>();
  *rate = RateInfo{};
  // The digest and the summed score are the inputs to the rating. GetRateInfo fills the rate text,
  // star level and suggestion read below.
  wcsncpy(rate->md5, md5, 127);
  rate->score = score;
  const int rated = GetRateInfo(library, rate.get());
  Expect(rated == 1, L"GetRateInfo");
  std::wprintf(L"GetRateInfo (score %d)       : %d  rate \"%ls\", star level %d\n", score, rated, rate->rate,
               rate->starlevel);
  std::wprintf(L"                               %ls\n", rate->suggest);

  Step(L"download history");
  const std::wstring history = directory + L"\\DownloadHistory.xml";
  auto info = std::make_unique<DownloadFileInfo>();
  info->Key = L"com.example.sample";
  info->FilePath = package;
  info->FileSize = static_cast<uint64_t>(CalcFileSize(package.c_str()));
  wchar_t crc[9];
  // The count of 9 includes the terminator, and the value is always eight zero-padded hex digits.
  // For example, 0x1a2b becomes "00001a2b".
  std::swprintf(crc, 9, L"%08x", static_cast<unsigned>(CalcFileCrc(package.c_str())));
  info->Crc32 = crc;
  info->Url = L"https://downloads.example.com/ExampleApp.apk";
  info->DownloadedTime = 1715941800;
  // The list only borrows info; the unique_ptr still owns it, so no deleter is used for this list.
  DownloadFileInfoList list{info.get()};
  const int saved = KivUtilsSaveGameHistoryList(&list, history.c_str());
  std::wprintf(L"KivUtilsSaveGameHistoryList  : %d\n", saved);
  Expect(saved == 1, L"KivUtilsSaveGameHistoryList");
  // The loaded list belongs to the DLL and is released by HistoryListDeleter when the function
  // returns, after CloseSafetyLibrary.
  std::unique_ptr<DownloadFileInfoList, HistoryListDeleter> loaded(KivUtilsLoadGameHistoryList(history.c_str()));
  // Prints -1 when the load gives null, to tell that case apart from an empty history.
  std::wprintf(L"KivUtilsLoadGameHistoryList  : %d item(s)", loaded ? static_cast<int>(loaded->size()) : -1);
  if (loaded && !loaded->empty()) std::wprintf(L", first \"%ls\"", loaded->front()->Key.c_str());
  std::wprintf(L"\nKivUtilsGetHistoryCount      : %d\n", KivUtilsGetHistoryCount(history.c_str()));

  // Closed only after the permission and rating lookups that use it.
  CloseSafetyLibrary(library);
  std::wprintf(L"CloseSafetyLibrary           : closed\n");
}

void LookUpDriver() {
  Step(L"driver lookup (UbrConfig.dat beside the DLL)");
  const struct { uint32_t vendor, product; } phones[] = {{0x2b4c, 0x0001}, {0x2b4c, 0x00a2}, {0x1234, 0x5678}};
  for (const auto& phone : phones) {
    auto record = std::make_unique<DriverXmlInfo>();  // 8596 bytes
    *record = DriverXmlInfo{};
    record->vendorId = phone.vendor;
    record->productId = phone.product;
    const int found = GetKivDriverXmlInfo(record.get());
    // The sample catalogue is expected to know the two phones with the first vendor id and not the
    // third phone.
    Expect(found == (phone.vendor == 0x2b4c ? 1 : 0), L"GetKivDriverXmlInfo");
    std::wprintf(L"GetKivDriverXmlInfo %04x:%04x : %d", phone.vendor, phone.product, found);
    if (found) {
      std::wprintf(L"  debug module %d, identify type %d\n", record->debugModule, record->identifyType);
      std::wprintf(L"    xp32 \"%ls\"  xp64 \"%ls\"\n", record->xp32driver, record->xp64driver);
      std::wprintf(L"    win7 32 \"%ls\"  win7 64 \"%ls\"\n", record->win732driver, record->win764driver);
    } else {
      std::wprintf(L"  (unknown phone)\n");
    }
  }
}

void SettingsRoundTrip() {
  Step(L"settings (KivConfig.ini beside the executable)");
  // Prints the raw return value, which is not checked.
  std::wprintf(L"CreateKivPCDefaultIniFile    : %d\n", CreateKivPCDefaultIniFile());
  KivPCSeting settings{};
  // Load, change three fields, save, then reload into a fresh zeroed struct, to show the values
  // survived the round trip through the file.
  LoadKivPCSeting(&settings);
  std::wprintf(L"LoadKivPCSeting              : save path \"%ls\", max downloads %d\n", settings.SavePath,
               settings.MaxDownloadCount);
  settings.MaxDownloadCount = 3;
  settings.DownloadCompleteAudio = 0;
  wcscpy(settings.SavePath, L"D:\\Packages");
  // Prints Expect's 1 or 0, not SaveKivPCSeting's own return value.
  std::wprintf(L"SaveKivPCSeting              : %d\n", Expect(SaveKivPCSeting(&settings) == 1, L"SaveKivPCSeting"));
  KivPCSeting reread{};
  LoadKivPCSeting(&reread);
  std::wprintf(L"LoadKivPCSeting              : save path \"%ls\", max downloads %d, audio %d\n", reread.SavePath,
               reread.MaxDownloadCount, reread.DownloadCompleteAudio);
  // Shows counters of the settings changes and default-file creations, read back as a pointer from
  // the DLL.
  const KivPCSetingStatictic* counts = GetKivPCSetingStatictic();
  std::wprintf(
      L"GetKivPCSetingStatictic      : path changes %d, max download changes %d, audio off %d, "
      L"defaults %d\n",
      counts->SavePathChangeCount, counts->MaxDownloadChangeCount, counts->CompleteAudioOffCount,
      counts->DefaultIniCreateCount);
  wchar_t value[64];
  GetConfigStringValue(L"Download", L"DownloadInfo", value, 64);
  std::wprintf(L"GetConfigStringValue         : Download/DownloadInfo = \"%ls\"\n", value);
}

void DownloadList(const std::wstring& directory) {
  Step(L"download list");
  const std::wstring path = directory + L"\\DownloadInfo.xml";
  // The first record is filled fully. The second sets only its key and URL, and the rest stays at
  // its defaults.
  auto first = std::make_unique<DownloadRecord>();
  first->FileInfo.Key = L"com.example.sample";
  first->FileInfo.Url = L"https://downloads.example.com/ExampleApp.apk";
  first->FileInfo.FilePath = L"D:\\Packages\\ExampleApp.apk";
  first->FileInfo.FileSize = 2048;
  first->StartTime = 1715941800;
  first->MaxDownloadSpeed = 512.25f;
  first->MinDownloadSpeed = 64.5f;
  auto second = std::make_unique<DownloadRecord>();
  second->FileInfo.Key = L"com.example.game";
  second->FileInfo.Url = L"https://downloads.example.com/ExampleGame.apk";
  // Like the history list, this list borrows its records, and first and second keep ownership.
  DownloadRecordList both{first.get(), second.get()};
  std::wprintf(L"KivUtilsSaveDownloadList     : %d\n",
               Expect(KivUtilsSaveDownloadList(&both, path.c_str()) == 1, L"KivUtilsSaveDownloadList"));
  std::wprintf(L"KivUtilsGetDownloadCount     : %d\n", KivUtilsGetDownloadCount(path.c_str()));
  {
    // Scoped so the DLL's copy is released at the end of the block, before the removals rewrite
    // the file.
    std::unique_ptr<DownloadRecordList, DownloadListDeleter> loaded(KivUtilsLoadDownloadList(path.c_str()));
    if (loaded) {
      for (const DownloadRecord* record : *loaded) {
        std::wprintf(L"KivUtilsLoadDownloadList     : \"%ls\" from %ls, max %.2f\n", record->FileInfo.Key.c_str(),
                     record->FileInfo.Url.c_str(), record->MaxDownloadSpeed);
      }
    }
  }
  // Removes the two records in two calls, one per record. The count that follows is expected to be
  // 0.
  DownloadRecordList done{second.get()};
  std::wprintf(L"KivUtilsRemoveDownloadList   : %d\n", KivUtilsRemoveDownloadList(&done, path.c_str()));
  DownloadRecordList rest{first.get()};
  KivUtilsRemoveDownloadList(&rest, path.c_str());
  std::wprintf(L"KivUtilsGetDownloadCount     : %d (both removed)\n", KivUtilsGetDownloadCount(path.c_str()));
}

void UsageRecord() {
  Step(L"usage record");
  KivInstallerUiRecord record{};
  record.clickcount_install = 2;
  record.installcount_once = 1;
  record.runtime_once = 95;
  char* info = nullptr;
  // The DLL allocates info and sets it. The returned length is checked to be above 0.
  const int length = BuildKivInstallerUiRecordInfo(&record, L"sample-host-0001", &info);
  std::wprintf(L"BuildKivInstallerUiRecordInfo: %d bytes\n", length);
  Expect(length > 0, L"BuildKivInstallerUiRecordInfo");
  // Prints at most 72 narrow characters of the record.
  if (info != nullptr) std::wprintf(L"    %.72hs...\n", info);
  // Called even when info stayed null.
  ReleaseKivInstallerUiRecordInfo(info);
  std::wprintf(L"ReleaseKivInstallerUiRecordInfo: released\n");
}

void LogLine() {
  Step(L"log (KivLogcat.txt beside the DLL)");
  // Takes printf-style arguments, %hs being a narrow string. Success here is 0, unlike the calls
  // that return 1.
  const int logged = KivLogcat(L"sample host: %d steps done, phone %hs", 8, "2b4c:0001");
  std::wprintf(L"KivLogcat                    : %d\n", logged);
  Expect(logged == 0, L"KivLogcat");
}

// An Android package is a zip archive: unpack it. Any file but the sample
// package may well not be one, or not one that extracts whole, and then
// gives 0.
void ExtractPackage(const std::wstring& directory, const std::wstring& package, bool isSample) {
  Step(L"archive");
  // Extracts into an unpacked folder beside the DLL, not beside the package.
  const std::wstring destination = directory + L"\\unpacked";
  const int unpacked = UnZipAllFile(destination.c_str(), package.c_str());
  std::wprintf(L"UnZipAllFile                 : %d%ls\n", unpacked, unpacked ? L"" : L" (not extracted whole)");
  // Only the sample's content is known, so only the sample must extract whole and have its readme
  // size shown.
  if (isSample) {
    Expect(unpacked == 1, L"UnZipAllFile");
    const std::wstring readme = destination + L"\\assets\\readme.txt";
    std::wprintf(L"CalcFileSize assets\\readme.txt: %d bytes\n", CalcFileSize(readme.c_str()));
  }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  // Empty when the DLL could not be located, and then every data path starts with a bare
  // backslash.
  const std::wstring directory = LibraryDirectory();
  // With no argument the sample package is used; the same test, argc <= 1, marks it as the sample
  // at the extraction step.
  const std::wstring package = argc > 1 ? std::wstring(argv[1]) : directory + L"\\ExampleApp.apk";
  std::wprintf(L"library directory            : %ls\n", directory.c_str());

  RatePackage(directory, package);
  LookUpDriver();
  SettingsRoundTrip();
  DownloadList(directory);
  UsageRecord();
  LogLine();
  ExtractPackage(directory, package, argc <= 1);
  std::wprintf(L"\n%d unexpected result(s)\n", g_unexpected);
  // Exit code 1 when any Expect failed.
  return g_unexpected == 0 ? 0 : 1;
}
