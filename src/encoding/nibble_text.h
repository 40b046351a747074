// The nibble text: every byte written as two bytes, (high nibble + 0x78) and
// (low nibble + 0x7A). Neither byte is ever zero.
#ifndef KIV_ENCODING_NIBBLE_TEXT_H
#define KIV_ENCODING_NIBBLE_TEXT_H

#include <cstdint>
#include <string>
#include <string_view>

namespace kiv::encoding {

inline std::uint8_t NibbleHigh(std::uint8_t byte) { return static_cast<std::uint8_t>((byte >> 4) + 0x78); }
inline std::uint8_t NibbleLow(std::uint8_t byte) { return static_cast<std::uint8_t>((byte & 0x0F) + 0x7A); }

// Any pair decodes, made by the encoder or not: high nibble (c0 - 8) mod 16,
// low nibble (c1 + 6) mod 16.
inline std::uint8_t NibbleDecodePair(std::uint8_t c0, std::uint8_t c1) {
  return static_cast<std::uint8_t>((((c0 - 8u) & 0x0Fu) << 4) | ((c1 + 6u) & 0x0Fu));
}

// Encodes the bytes up to the first zero byte: twice as many bytes out.
std::string NibbleEncode(std::string_view text);

// Decodes the pairs of the bytes up to the first zero byte; an odd last byte
// pairs with that zero (low nibble 6). The result ends at its first zero.
std::string NibbleDecode(std::string_view text);

}  // namespace kiv::encoding

#endif
