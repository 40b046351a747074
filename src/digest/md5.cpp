/*
 * Hashes a byte stream incrementally. Update collects partial 64-byte blocks in block_ and hands
 * whole blocks to TransformBlocks, which folds them into the four-word state_. bit_count_ holds
 * the total length, and from it Update and Finish also derive how many bytes are buffered. Finish
 * feeds the padding and the 64-bit little-endian bit length through Update itself, then stores
 * state_ as the digest. Md5Of is one Update followed by Finish.
 */
#include "digest/md5.h"

#include <cstring>

#include "common/byte_order.h"

namespace kiv::digest {

namespace {

// `bits` here ranges from 4 to 23, so neither shift reaches 32, which would be undefined for a
// 32-bit value.
inline std::uint32_t RotateLeft(std::uint32_t x, int bits) { return (x << bits) | (x >> (32 - bits)); }

// The round functions in the forms that need the fewest operations; G adds
// its two halves because they never share a set bit.
#define KIV_MD5_F(x, y, z) ((z) ^ ((x) & ((y) ^ (z))))
#define KIV_MD5_G(x, y, z) (((x) & (z)) + ((y) & ~(z)))
#define KIV_MD5_H(x, y, z) ((x) ^ (y) ^ (z))
#define KIV_MD5_I(x, y, z) ((y) ^ ((x) | ~(z)))
// Expands to two statements without braces, so it must be used as a whole statement. The call
// sites rotate which variable takes the `a` place, so four consecutive steps update each of the
// four words once.
#define KIV_MD5_STEP(f, a, b, c, d, word, constant, shift) \
  a += f(b, c, d) + (word) + (constant);                   \
  a = RotateLeft(a, shift) + (b)

}  // namespace

void Md5::TransformBlocks(const std::uint8_t* blocks, std::size_t count) {
  // The state is loaded once for all blocks and stored back after the loop. A count of 0 leaves it
  // unchanged.
  std::uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
  for (; count > 0; --count, blocks += 64) {
    std::uint32_t w[16];
    // Words are read little-endian whatever the host's byte order.
    for (int i = 0; i < 16; ++i) w[i] = LoadLittleEndian32(blocks + 4 * i);
    // Kept so that the block's result can be added onto the state it started from.
    const std::uint32_t a0 = a, b0 = b, c0 = c, d0 = d;

    // Round one takes the words in order 0 to 15. Rounds two, three and four start at words 1, 5
    // and 0 and then step by 5, 3 and 7, modulo 16.
    KIV_MD5_STEP(KIV_MD5_F, a, b, c, d, w[0], 0xd76aa478, 7);
    KIV_MD5_STEP(KIV_MD5_F, d, a, b, c, w[1], 0xe8c7b756, 12);
    KIV_MD5_STEP(KIV_MD5_F, c, d, a, b, w[2], 0x242070db, 17);
    KIV_MD5_STEP(KIV_MD5_F, b, c, d, a, w[3], 0xc1bdceee, 22);
    KIV_MD5_STEP(KIV_MD5_F, a, b, c, d, w[4], 0xf57c0faf, 7);
    KIV_MD5_STEP(KIV_MD5_F, d, a, b, c, w[5], 0x4787c62a, 12);
    KIV_MD5_STEP(KIV_MD5_F, c, d, a, b, w[6], 0xa8304613, 17);
    KIV_MD5_STEP(KIV_MD5_F, b, c, d, a, w[7], 0xfd469501, 22);
    KIV_MD5_STEP(KIV_MD5_F, a, b, c, d, w[8], 0x698098d8, 7);
    KIV_MD5_STEP(KIV_MD5_F, d, a, b, c, w[9], 0x8b44f7af, 12);
    KIV_MD5_STEP(KIV_MD5_F, c, d, a, b, w[10], 0xffff5bb1, 17);
    KIV_MD5_STEP(KIV_MD5_F, b, c, d, a, w[11], 0x895cd7be, 22);
    KIV_MD5_STEP(KIV_MD5_F, a, b, c, d, w[12], 0x6b901122, 7);
    KIV_MD5_STEP(KIV_MD5_F, d, a, b, c, w[13], 0xfd987193, 12);
    KIV_MD5_STEP(KIV_MD5_F, c, d, a, b, w[14], 0xa679438e, 17);
    KIV_MD5_STEP(KIV_MD5_F, b, c, d, a, w[15], 0x49b40821, 22);

    KIV_MD5_STEP(KIV_MD5_G, a, b, c, d, w[1], 0xf61e2562, 5);
    KIV_MD5_STEP(KIV_MD5_G, d, a, b, c, w[6], 0xc040b340, 9);
    KIV_MD5_STEP(KIV_MD5_G, c, d, a, b, w[11], 0x265e5a51, 14);
    KIV_MD5_STEP(KIV_MD5_G, b, c, d, a, w[0], 0xe9b6c7aa, 20);
    KIV_MD5_STEP(KIV_MD5_G, a, b, c, d, w[5], 0xd62f105d, 5);
    KIV_MD5_STEP(KIV_MD5_G, d, a, b, c, w[10], 0x02441453, 9);
    KIV_MD5_STEP(KIV_MD5_G, c, d, a, b, w[15], 0xd8a1e681, 14);
    KIV_MD5_STEP(KIV_MD5_G, b, c, d, a, w[4], 0xe7d3fbc8, 20);
    KIV_MD5_STEP(KIV_MD5_G, a, b, c, d, w[9], 0x21e1cde6, 5);
    KIV_MD5_STEP(KIV_MD5_G, d, a, b, c, w[14], 0xc33707d6, 9);
    KIV_MD5_STEP(KIV_MD5_G, c, d, a, b, w[3], 0xf4d50d87, 14);
    KIV_MD5_STEP(KIV_MD5_G, b, c, d, a, w[8], 0x455a14ed, 20);
    KIV_MD5_STEP(KIV_MD5_G, a, b, c, d, w[13], 0xa9e3e905, 5);
    KIV_MD5_STEP(KIV_MD5_G, d, a, b, c, w[2], 0xfcefa3f8, 9);
    KIV_MD5_STEP(KIV_MD5_G, c, d, a, b, w[7], 0x676f02d9, 14);
    KIV_MD5_STEP(KIV_MD5_G, b, c, d, a, w[12], 0x8d2a4c8a, 20);

    KIV_MD5_STEP(KIV_MD5_H, a, b, c, d, w[5], 0xfffa3942, 4);
    KIV_MD5_STEP(KIV_MD5_H, d, a, b, c, w[8], 0x8771f681, 11);
    KIV_MD5_STEP(KIV_MD5_H, c, d, a, b, w[11], 0x6d9d6122, 16);
    KIV_MD5_STEP(KIV_MD5_H, b, c, d, a, w[14], 0xfde5380c, 23);
    KIV_MD5_STEP(KIV_MD5_H, a, b, c, d, w[1], 0xa4beea44, 4);
    KIV_MD5_STEP(KIV_MD5_H, d, a, b, c, w[4], 0x4bdecfa9, 11);
    KIV_MD5_STEP(KIV_MD5_H, c, d, a, b, w[7], 0xf6bb4b60, 16);
    KIV_MD5_STEP(KIV_MD5_H, b, c, d, a, w[10], 0xbebfbc70, 23);
    KIV_MD5_STEP(KIV_MD5_H, a, b, c, d, w[13], 0x289b7ec6, 4);
    KIV_MD5_STEP(KIV_MD5_H, d, a, b, c, w[0], 0xeaa127fa, 11);
    KIV_MD5_STEP(KIV_MD5_H, c, d, a, b, w[3], 0xd4ef3085, 16);
    KIV_MD5_STEP(KIV_MD5_H, b, c, d, a, w[6], 0x04881d05, 23);
    KIV_MD5_STEP(KIV_MD5_H, a, b, c, d, w[9], 0xd9d4d039, 4);
    KIV_MD5_STEP(KIV_MD5_H, d, a, b, c, w[12], 0xe6db99e5, 11);
    KIV_MD5_STEP(KIV_MD5_H, c, d, a, b, w[15], 0x1fa27cf8, 16);
    KIV_MD5_STEP(KIV_MD5_H, b, c, d, a, w[2], 0xc4ac5665, 23);

    KIV_MD5_STEP(KIV_MD5_I, a, b, c, d, w[0], 0xf4292244, 6);
    KIV_MD5_STEP(KIV_MD5_I, d, a, b, c, w[7], 0x432aff97, 10);
    KIV_MD5_STEP(KIV_MD5_I, c, d, a, b, w[14], 0xab9423a7, 15);
    KIV_MD5_STEP(KIV_MD5_I, b, c, d, a, w[5], 0xfc93a039, 21);
    KIV_MD5_STEP(KIV_MD5_I, a, b, c, d, w[12], 0x655b59c3, 6);
    KIV_MD5_STEP(KIV_MD5_I, d, a, b, c, w[3], 0x8f0ccc92, 10);
    KIV_MD5_STEP(KIV_MD5_I, c, d, a, b, w[10], 0xffeff47d, 15);
    KIV_MD5_STEP(KIV_MD5_I, b, c, d, a, w[1], 0x85845dd1, 21);
    KIV_MD5_STEP(KIV_MD5_I, a, b, c, d, w[8], 0x6fa87e4f, 6);
    KIV_MD5_STEP(KIV_MD5_I, d, a, b, c, w[15], 0xfe2ce6e0, 10);
    KIV_MD5_STEP(KIV_MD5_I, c, d, a, b, w[6], 0xa3014314, 15);
    KIV_MD5_STEP(KIV_MD5_I, b, c, d, a, w[13], 0x4e0811a1, 21);
    KIV_MD5_STEP(KIV_MD5_I, a, b, c, d, w[4], 0xf7537e82, 6);
    KIV_MD5_STEP(KIV_MD5_I, d, a, b, c, w[11], 0xbd3af235, 10);
    KIV_MD5_STEP(KIV_MD5_I, c, d, a, b, w[2], 0x2ad7d2bb, 15);
    KIV_MD5_STEP(KIV_MD5_I, b, c, d, a, w[9], 0xeb86d391, 21);

    // Adding the starting values back is what chains each block onto the blocks before it.
    a += a0, b += b0, c += c0, d += d0;
  }
  state_[0] = a, state_[1] = b, state_[2] = c, state_[3] = d;
}

void Md5::Update(const void* data, std::size_t length) {
  if (length == 0) return;
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  // Derived from the byte count before it is raised, so it must come before the next line. For
  // example, 70 bytes fed earlier give 560 bits and 70 & 63 = 6 buffered bytes.
  std::size_t buffered = static_cast<std::size_t>(bit_count_ >> 3) & 63;
  // The count is kept modulo 2^64 bits, which is the length that Finish encodes.
  bit_count_ += static_cast<std::uint64_t>(length) << 3;

  if (buffered > 0) {
    std::size_t room = 64 - buffered;
    // The comparison is strict, so input that exactly fills the block is transformed below. block_
    // therefore never holds a full 64 bytes between calls. For example, with 6 buffered and 100
    // arriving, 58 bytes complete the block and the remaining 42 go into block_.
    if (length < room) {
      std::memcpy(block_ + buffered, bytes, length);
      return;
    }
    std::memcpy(block_ + buffered, bytes, room);
    TransformBlocks(block_, 1);
    bytes += room;
    length -= room;
  }
  std::size_t whole = length / 64;
  // `whole` may be 0, in which case the transform loop does nothing.
  TransformBlocks(bytes, whole);
  std::memcpy(block_, bytes + whole * 64, length % 64);
}

Md5Digest Md5::Finish() {
  std::uint8_t length_bytes[8];
  // The length is captured before padding, because the Update calls below raise bit_count_ as
  // well.
  StoreLittleEndian32(length_bytes, static_cast<std::uint32_t>(bit_count_));
  StoreLittleEndian32(length_bytes + 4, static_cast<std::uint32_t>(bit_count_ >> 32));

  // The first byte is 0x80 and the rest are zero.
  static constexpr std::uint8_t kPadding[64] = {0x80};
  std::size_t buffered = static_cast<std::size_t>(bit_count_ >> 3) & 63;
  // Brings the buffered count to 56 modulo 64, so the 8 length bytes end a block. Buffered 10
  // gives 46 bytes, 55 gives 1, and 56 gives 64 (a whole extra block). The padding is always from
  // 1 to 64 bytes, so the 0x80 byte is always written.
  std::size_t padding = buffered < 56 ? 56 - buffered : 120 - buffered;
  Update(kPadding, padding);
  Update(length_bytes, 8);

  Md5Digest digest;
  // The digest is state_[0] to state_[3], each stored little-endian.
  for (int i = 0; i < 4; ++i) StoreLittleEndian32(digest.data() + 4 * i, state_[i]);
  return digest;
}

Md5Digest Md5Of(const void* data, std::size_t length) {
  Md5 md5;
  md5.Update(data, length);
  return md5.Finish();
}

}  // namespace kiv::digest
