// The floor of an extraction, for bench/unzip_all: the same entries read,
// inflated in memory by libdeflate and their bytes written plainly to their
// files (no checks, no temporary files, no flushes, no attributes or times).
// What UnZipAllFile does beyond this is the cost of its rules. Built
// natively and for Windows.
//
//   unzip_floor_tool ARCHIVE DEST
//
// Reads only what the benchmark's archives hold: no ZIP64, stored or
// deflated entries, '/' in names.
#include <libdeflate.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#ifdef _WIN32
#include <direct.h>
// Folder creation for each platform. Its result is not checked, so a folder that already exists is
// passed over like a new one.
#define MakeFolder(path) _mkdir(path)
#else
#include <sys/stat.h>
#define MakeFolder(path) mkdir(path, 0777)
#endif

namespace {

// Reads a little-endian number of 2 or 4 bytes: the bytes 50 4b 05 06 give 0x06054b50.
std::uint32_t Le(const unsigned char* p, int bytes) {
  std::uint32_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | p[i];
  return value;
}

// Fails on a seek error or a short read, so a record cut off by the end of the file becomes a Fail
// rather than stale bytes.
bool ReadAt(std::FILE* file, long offset, void* buffer, std::size_t size) {
  return std::fseek(file, offset, SEEK_SET) == 0 && std::fread(buffer, 1, size, file) == size;
}

// Creates each prefix of path that ends before a slash, outermost first. For DEST/a/b/c.txt it
// makes DEST, DEST/a and DEST/a/b.
void MakeFoldersOf(const std::string& path) {
  for (std::size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    MakeFolder(path.substr(0, slash).c_str());
  }
}

int Fail(const char* what) {
  std::fprintf(stderr, "unzip_floor_tool: %s\n", what);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return Fail("usage: unzip_floor_tool ARCHIVE DEST");
  std::FILE* archive = std::fopen(argv[1], "rb");
  if (archive == nullptr) return Fail("cannot open the archive");
  std::fseek(archive, 0, SEEK_END);
  const long size = std::ftell(archive);
  // The end record is searched for only within this tail, or within the whole archive when it is
  // smaller.
  const long tail_size = size < 65557 ? size : 65557;
  std::vector<unsigned char> tail(static_cast<std::size_t>(tail_size));
  if (!ReadAt(archive, size - tail_size, tail.data(), tail.size())) return Fail("cannot read the archive");
  long end = -1;
  // Scans backward from the last offset where a 22-byte record fits and takes the signature
  // nearest the end.
  for (long i = tail_size - 22; i >= 0 && end < 0; --i) {
    if (Le(&tail[i], 4) == 0x06054b50) end = i;
  }
  if (end < 0) return Fail("no end of central directory");
  // The entry count, the directory size and the directory offset are the record's fields at
  // offsets 10, 12 and 16.
  const std::uint32_t count = Le(&tail[end + 10], 2);
  const std::uint32_t directory_size = Le(&tail[end + 12], 4);
  std::vector<unsigned char> directory(directory_size);
  if (!ReadAt(archive, static_cast<long>(Le(&tail[end + 16], 4)), directory.data(), directory.size())) {
    return Fail("cannot read the central directory");
  }
  libdeflate_decompressor* inflater = libdeflate_alloc_decompressor();
  std::vector<unsigned char> packed, data;
  const std::string destination = std::string(argv[2]) + "/";
  std::size_t at = 0;
  for (std::uint32_t entry = 0; entry < count; ++entry) {
    const unsigned char* record = &directory[at];
    if (Le(record, 4) != 0x02014b50) return Fail("bad central record");
    const std::uint32_t method = Le(record + 10, 2), packed_size = Le(record + 20, 4), data_size = Le(record + 24, 4);
    const std::uint32_t name_size = Le(record + 28, 2);
    const std::string name(reinterpret_cast<const char*>(record + 46), name_size);
    const long local = static_cast<long>(Le(record + 42, 4));
    // Moves past the fixed 46 bytes plus the name, extra and comment lengths stored at offsets 28,
    // 30 and 32.
    at += 46 + name_size + Le(record + 30, 2) + Le(record + 32, 2);
    const std::string path = destination + name;
    // Folders are made before the skip, so a name ending in '/' still gets its folder even though
    // no file is written for it.
    MakeFoldersOf(path);
    if (name.empty() || name.back() == '/') continue;
    unsigned char header[30];
    if (!ReadAt(archive, local, header, sizeof header)) return Fail("cannot read a local header");
    packed.resize(packed_size);
    // The data is placed by the local header's own name and extra lengths, at offsets 26 and 28,
    // because these need not equal the central record's.
    if (!ReadAt(archive, local + 30 + static_cast<long>(Le(header + 26, 2) + Le(header + 28, 2)), packed.data(),
                packed.size())) {
      return Fail("cannot read an entry's data");
    }
    const unsigned char* bytes = packed.data();
    // Method 8 is deflate and 0 is stored. With no length pointer, libdeflate succeeds only when
    // the output fills data_size exactly.
    if (method == 8) {
      data.resize(data_size);
      if (libdeflate_deflate_decompress(inflater, packed.data(), packed.size(), data.data(), data.size(), nullptr) !=
          LIBDEFLATE_SUCCESS) {
        return Fail("cannot inflate an entry");
      }
      bytes = data.data();
    } else if (method != 0) {
      return Fail("an entry of another method");
    }
    // Each file is opened, written whole and closed; a failure at any of the three steps ends the
    // run with 1.
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr || std::fwrite(bytes, 1, data_size, out) != data_size || std::fclose(out) != 0) {
      return Fail("cannot write a file");
    }
  }
  libdeflate_free_decompressor(inflater);
  std::fclose(archive);
  return 0;
}
