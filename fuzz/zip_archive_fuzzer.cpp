// Arbitrary bytes as a zip archive, extracted twice into a fresh directory:
// nothing may appear outside it, and what appears inside stays within what
// the bytes could hold without overlapping entries (deflate expands at most
// 1032:1). Every file in it must be the target of an item that was
// extracted: an item that fails leaves neither its partial data nor a
// temporary file. The second run meets every target of the first in place:
// a file whose item does not extract again must stay exactly as it was. The
// same bytes also go straight to the walk of a local extra field.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "archive/extract_all.h"
#include "archive/item_metadata.h"
#include "fuzz_paths.h"

namespace {

namespace fs = std::filesystem;
using kiv::archive::ArchiveItem;
using kiv::archive::ArchiveResult;

void Fail(const char* what, const fs::path& path) {
  std::fprintf(stderr, "%s: %s\n", what, path.string().c_str());
  std::abort();
}

// The name under which the file system knows a path. Windows (and Wine)
// compare names without case and drop trailing dots and spaces.
#if defined(_WIN32)
std::wstring Key(const fs::path& path) {
  std::wstring key;
  for (const fs::path& part : path.lexically_normal()) {
    std::wstring text = part.wstring();
    if (text != L"." && text != L"..") {
      while (!text.empty() && (text.back() == L'.' || text.back() == L' ')) text.pop_back();
    }
    for (wchar_t& unit : text) unit = static_cast<wchar_t>(std::towlower(unit));
    key += text + L"\\";
  }
  return key;
}
#else
std::string Key(const fs::path& path) { return path.lexically_normal().string(); }
#endif
using PathKey = decltype(Key(fs::path()));

fs::path TargetOf(const fs::path& dest, const ArchiveItem& item) {
  std::basic_string<KivWChar> name(item.name);
  for (KivWChar& unit : name) {
    if (unit == '\\') unit = '/';
  }
  return dest / fs::path(name);
}

struct Run {
  kiv::archive::ExtractionOutcome outcome;
  std::set<PathKey> extracted;  // the targets of the files extracted
};

Run Extract(const fs::path& dest, const fs::path& archive) {
  Run run;
  run.outcome = kiv::archive::ExtractAllItems(Wide(dest).c_str(), Wide(archive).c_str(),
                                              [&](const ArchiveItem& item, ArchiveResult result) {
                                                if (result == ArchiveResult::ArchiveOk) {
                                                  run.extracted.insert(Key(TargetOf(dest, item)));
                                                }
                                              });
  return run;
}

struct Snapshot {
  std::string content;
  fs::file_time_type time;
};

std::map<PathKey, Snapshot> FilesUnder(const fs::path& dest) {
  std::map<PathKey, Snapshot> files;
  std::error_code ignored;
  if (!fs::exists(dest)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(dest)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    Snapshot snapshot{std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
                      fs::last_write_time(entry.path(), ignored)};
    files.emplace(Key(entry.path()), std::move(snapshot));
  }
  return files;
}

void CheckOnlyExtractedFilesAppeared(const Run& run, const std::map<PathKey, Snapshot>& before,
                                     const std::map<PathKey, Snapshot>& after) {
  for (const auto& [key, file] : after) {
    if (run.extracted.count(key) != 0) continue;
    const auto old = before.find(key);
    if (old == before.end()) Fail("a file no extracted item accounts for", fs::path(key));
    if (old->second.content != file.content || old->second.time != file.time) {
      Fail("a file changed by an item that failed", fs::path(key));
    }
  }
  for (const auto& [key, file] : before) {
    if (after.count(key) == 0) Fail("a file removed by an item that failed", fs::path(key));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A copy of exactly the field's size: a read past it is caught.
  const std::size_t field_size = size < 0xFFFF ? size : 0xFFFF;
  std::unique_ptr<char[]> field(new char[field_size > 0 ? field_size : 1]);
  if (field_size > 0) std::memcpy(field.get(), data, field_size);
  kiv::platform::FileTimes times{1, 1, 1};
  kiv::archive::ApplyExtendedTimestamp(std::string_view(field.get(), field_size), times);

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

  std::map<PathKey, Snapshot> files;
  for (int round = 0; round < 2; ++round) {
    const Run run = Extract(dest, archive);
    if (round == 0 && run.outcome.no_room && fs::exists(dest)) Fail("refused for its size, yet written", dest);
    std::map<PathKey, Snapshot> now = FilesUnder(dest);
    CheckOnlyExtractedFilesAppeared(run, files, now);
    files = std::move(now);
  }

  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.path() != archive && entry.path() != box) Fail("written beside the destination", entry.path());
  }
  for (const auto& entry : fs::directory_iterator(box)) {
    if (entry.path() != dest) Fail("written beside the destination", entry.path());
  }
  std::uintmax_t total = 0;
  for (const auto& [key, file] : files) total += file.content.size();
  if (total > 1032 * static_cast<std::uintmax_t>(size) + 1024) Fail("more data than the archive can hold", dest);
  // Extracted read-only files are removed with the box on the next run.
  for (const auto& entry : fs::recursive_directory_iterator(box, ignored)) {
    fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  }
  return 0;
}
