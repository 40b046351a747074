// Arbitrary bytes as a list file: load and count read it, save and remove
// write it back, and whatever a save writes loads again with its record.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "KivUtils.h"
#include "fuzz_paths.h"
#include "downloads/list_files.h"

namespace {

namespace fs = std::filesystem;

bool HasKey(const DownloadRecordList* list, const KivWString& key) {
  if (list == nullptr) return false;
  for (const DownloadRecord* record : *list) {
    if (record->FileInfo.Key == key) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kiv::downloads;
  static const fs::path dir = [] {
    fs::path made = fs::temp_directory_path() / ("kivutils-download-list-fuzz-" + std::to_string(::getpid()));
    fs::create_directories(made);
    return made;
  }();
  const fs::path file = dir / "list.xml";
  const auto path = Wide(file);
  fs::remove(file.string() + ".bad");
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }

  ReleaseDownloadRecords(LoadDownloadRecords(path.c_str()));
  ReleaseHistoryRecords(LoadHistoryRecords(path.c_str()));
  StoredDownloadCount(path.c_str());
  StoredHistoryCount(path.c_str());

  DownloadRecord record;
  record.FileInfo.Key = KivWString(1, KivWChar('f')) + KivWChar('z');
  record.FileInfo.Url = KivWString(1, KivWChar('<')) + KivWChar(0xe9);
  DownloadRecordList list{&record};
  if (SaveDownloadRecords(list, path.c_str())) {
    DownloadRecordList* loaded = LoadDownloadRecords(path.c_str());
    if (!HasKey(loaded, record.FileInfo.Key)) std::abort();  // a save that does not load back
    ReleaseDownloadRecords(loaded);
  }
  DownloadFileInfo info;
  info.Key = record.FileInfo.Key;
  DownloadFileInfoList history{&info};
  RemoveHistoryRecords(history, path.c_str());
  SaveHistoryRecords(history, path.c_str());
  return 0;
}
