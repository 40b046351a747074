// Arbitrary bytes as a zip archive, extracted into a fresh directory: nothing
// may appear outside it, and what appears inside stays within what the bytes
// could hold without overlapping entries (deflate expands at most 1032:1).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "KivUtils.h"
#include "fuzz_paths.h"

namespace {

namespace fs = std::filesystem;

void Fail(const char* what, const fs::path& path) {
  std::fprintf(stderr, "%s: %s\n", what, path.string().c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const fs::path dir = [] {
    fs::path made = fs::temp_directory_path() / ("kivutils-zip-fuzz-" + std::to_string(::getpid()));
    fs::create_directories(made);
    return made;
  }();
  const fs::path archive = dir / "archive.zip";
  const fs::path box = dir / "box";
  const fs::path dest = box / "dest";
  std::error_code ignored;
  fs::remove_all(box, ignored);
  fs::create_directories(box);
  {
    std::ofstream out(archive, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }

  const int result = UnZipAllFile(Wide(dest).c_str(), Wide(archive).c_str());
  if (result != 0 && result != 1) Fail("unexpected result", archive);

  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.path() != archive && entry.path() != box) Fail("written beside the destination", entry.path());
  }
  for (const auto& entry : fs::directory_iterator(box)) {
    if (entry.path() != dest) Fail("written beside the destination", entry.path());
  }
  std::uintmax_t total = 0;
  if (fs::exists(dest)) {
    for (const auto& entry : fs::recursive_directory_iterator(dest)) {
      if (entry.is_regular_file()) total += entry.file_size();
    }
  }
  if (total > 1032 * static_cast<std::uintmax_t>(size) + 1024) Fail("more data than the archive can hold", dest);
  // Extracted read-only files are removed with the box on the next run.
  for (const auto& entry : fs::recursive_directory_iterator(box, ignored)) {
    fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  }
  return 0;
}
