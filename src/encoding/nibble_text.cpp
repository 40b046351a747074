/*
 * Converts bytes to and from the nibble text one byte or pair at a time, using the arithmetic in
 * nibble_text.h. Both directions stop reading at the first zero byte.
 */
#include "encoding/nibble_text.h"

namespace kiv::encoding {

namespace {

std::string_view UpToZero(std::string_view text) { return text.substr(0, text.find('\0')); }

}  // namespace

std::string NibbleEncode(std::string_view text) {
  text = UpToZero(text);
  std::string out(2 * text.size(), '\0');
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<std::uint8_t>(text[i]);
    out[2 * i] = static_cast<char>(NibbleHigh(byte));
    out[2 * i + 1] = static_cast<char>(NibbleLow(byte));
  }
  return out;
}

std::string NibbleDecode(std::string_view text) {
  text = UpToZero(text);
  // An odd length rounds up: 5 input bytes give 3 output bytes, and the last one takes a zero as
  // its second byte.
  std::string out((text.size() + 1) / 2, '\0');
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const auto c0 = static_cast<std::uint8_t>(text[i]);
    const auto c1 = i + 1 < text.size() ? static_cast<std::uint8_t>(text[i + 1]) : std::uint8_t{0};
    out[i / 2] = static_cast<char>(NibbleDecodePair(c0, c1));
  }
  // A pair can decode to zero: 0x78 with 0x7A gives 0. The result is cut there, so nothing after
  // that pair survives.
  return std::string(UpToZero(out));
}

}  // namespace kiv::encoding
