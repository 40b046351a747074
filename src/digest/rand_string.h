// The short random strings of lower-case letters.
#ifndef KIV_DIGEST_RAND_STRING_H
#define KIV_DIGEST_RAND_STRING_H

#include <cstdint>

#include "platform/wide.h"

namespace kiv::digest {

// The linear congruential generator of the Windows C runtime's rand(), kept
// by the library so that the host's own rand() sequence is left alone and
// both platforms give the same strings.
class RandomGenerator {
 public:
  explicit RandomGenerator(std::uint32_t seed) : state_(seed) {}
  int Next() {
    state_ = state_ * 214013u + 2531011u;
    return static_cast<int>((state_ >> 16) & 0x7FFF);
  }

 private:
  std::uint32_t state_;
};

// Terminator at output[count], then letters from output[count - 1] down to
// output[0], each 'a' + Next() % 26. `count` must be positive.
void FillRandomLetters(WChar* output, int count, std::uint32_t seed);

}  // namespace kiv::digest

#endif
