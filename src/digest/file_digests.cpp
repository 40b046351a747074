#include "digest/file_digests.h"

#include <libdeflate.h>

#include <memory>

#include "common/deflate_routines.h"
#include "platform/platform.h"

namespace kiv::digest {

namespace {

// Large enough that system calls cost little beside the digest itself.
constexpr std::size_t kChunkBytes = 64 * 1024;

// The chunk is on the heap: a host may call from a thread whose whole stack
// is not much larger than it.
template <typename Consume>
void ReadChunks(platform::InputFile& file, Consume&& consume) {
  const std::unique_ptr<unsigned char[]> chunk(new unsigned char[kChunkBytes]);
  while (std::size_t got = file.Read(chunk.get(), kChunkBytes)) consume(chunk.get(), got);
}

}  // namespace

Md5Digest FileMd5(const WChar* path) {
  Md5 md5;
  if (auto file = platform::InputFile::Open(path, platform::Sharing::kReaders)) {
    ReadChunks(*file, [&](const unsigned char* bytes, std::size_t count) { md5.Update(bytes, count); });
  }
  return md5.Finish();
}

std::uint32_t FileCrc32(const WChar* path) {
  common::ChooseDeflateRoutines();
  auto file = platform::InputFile::Open(path, platform::Sharing::kReadersAndWriters);
  if (!file) return 0;
  std::uint32_t crc = 0;
  ReadChunks(*file, [&](const unsigned char* bytes, std::size_t count) { crc = libdeflate_crc32(crc, bytes, count); });
  return crc;
}

std::optional<std::uint64_t> FileSize(const WChar* path) {
  auto file = platform::InputFile::Open(path, platform::Sharing::kReadersAndWriters);
  if (!file) return std::nullopt;
  return file->Size();
}

}  // namespace kiv::digest
