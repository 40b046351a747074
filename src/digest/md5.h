// MD5 as RFC 1321 defines it.
#ifndef KIV_DIGEST_MD5_H
#define KIV_DIGEST_MD5_H

#include <array>
#include <cstddef>
#include <cstdint>

namespace kiv::digest {

using Md5Digest = std::array<std::uint8_t, 16>;

class Md5 {
 public:
  void Update(const void* data, std::size_t length);
  // Pads the object itself, so a second Finish, or an Update after Finish, continues from the
  // padded state.
  Md5Digest Finish();

 private:
  void TransformBlocks(const std::uint8_t* blocks, std::size_t count);

  std::uint32_t state_[4] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476};
  // Counts every byte fed in, including the padding that Finish feeds.
  std::uint64_t bit_count_ = 0;
  // Holds fewer than 64 bytes between calls.
  std::uint8_t block_[64] = {};
};

Md5Digest Md5Of(const void* data, std::size_t length);

}  // namespace kiv::digest

#endif
