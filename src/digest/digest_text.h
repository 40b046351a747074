#ifndef KIV_DIGEST_DIGEST_TEXT_H
#define KIV_DIGEST_DIGEST_TEXT_H

#include <cstddef>
#include <cstdint>

#include "platform/wide.h"

namespace kiv::digest {

constexpr std::size_t kDigestTextUnits = 33;  // 32 digits and the terminator

// Two lower-case hexadecimal digits a byte, high nibble first, terminated.
void WriteDigestText(const std::uint8_t* digest, WChar* output);

}  // namespace kiv::digest

#endif
