// Arbitrary bytes as a list file: load and count read it, save and remove
// write it back, and whatever a save writes loads again with its record.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz_paths.h"
#include "downloads/list_files.h"

namespace {

namespace fs = std::filesystem;
using kiv::downloads::DownloadEntry;

bool HasKey(const std::optional<std::vector<DownloadEntry>>& list, const kiv::WString& key) {
  if (!list) return false;
  for (const DownloadEntry& record : *list) {
    if (record.FileInfo.Key == key) return true;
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

  LoadDownloadEntries(path.c_str());
  LoadHistoryEntries(path.c_str());
  StoredDownloadCount(path.c_str());
  StoredHistoryCount(path.c_str());

  DownloadEntry record;
  record.FileInfo.Key = kiv::WString(1, kiv::WChar('f')) + kiv::WChar('z');
  record.FileInfo.Url = kiv::WString(1, kiv::WChar('<')) + kiv::WChar(0xe9);
  if (SaveDownloadEntries({record}, path.c_str())) {
    // a save that does not load back
    if (!HasKey(LoadDownloadEntries(path.c_str()), record.FileInfo.Key)) std::abort();
  }
  FileEntry info;
  info.Key = record.FileInfo.Key;
  RemoveHistoryEntries({info}, path.c_str());
  SaveHistoryEntries({info}, path.c_str());
  return 0;
}
