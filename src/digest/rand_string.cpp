/*
 * A fresh generator for each call, so equal seeds always give equal strings.
 */
#include "digest/rand_string.h"

namespace kiv::digest {

void FillRandomLetters(WChar* output, int count, std::uint32_t seed) {
  RandomGenerator generator(seed);
  output[count] = 0;
  for (int i = count - 1; i >= 0; --i) output[i] = static_cast<WChar>('a' + generator.Next() % 26);
}

}  // namespace kiv::digest
