// Digests, checksums and sizes of whole files, read in constant memory.
#ifndef KIV_DIGEST_FILE_DIGESTS_H
#define KIV_DIGEST_FILE_DIGESTS_H

#include <cstdint>
#include <optional>

#include "digest/md5.h"
#include "platform/wide.h"

namespace kiv::digest {

// The MD5 of the bytes that could be read: none when the file does not open.
Md5Digest FileMd5(const WChar* path);

// The CRC-32 of the bytes that could be read; 0 when the file does not open.
std::uint32_t FileCrc32(const WChar* path);

// The file's size, or nothing when it does not open.
std::optional<std::uint64_t> FileSize(const WChar* path);

}  // namespace kiv::digest

#endif
