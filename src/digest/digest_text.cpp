/*
 * Spells a 16-byte digest as 32 hex digits by looking up each nibble in a digit string.
 */
#include "digest/digest_text.h"

namespace kiv::digest {

void WriteDigestText(const std::uint8_t* digest, WChar* output) {
  static constexpr char kDigits[] = "0123456789abcdef";
  for (int i = 0; i < 16; ++i) {
    output[2 * i] = static_cast<WChar>(kDigits[digest[i] >> 4]);
    output[2 * i + 1] = static_cast<WChar>(kDigits[digest[i] & 0x0F]);
  }
  output[32] = 0;
}

}  // namespace kiv::digest
