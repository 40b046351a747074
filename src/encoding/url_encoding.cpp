/*
 * Converts bytes to and from the form-style URL text. The encoder classifies each byte with plain
 * ASCII ranges, so its output is the same in any locale. The decoder reverses the mapping and
 * gives nothing for a malformed escape. The two are not exact inverses, because every white-space
 * byte decodes back as a plain space.
 */
#include "encoding/url_encoding.h"

namespace kiv::encoding {

namespace {

// The "C" character classes: nothing from 0x80 up is a letter or a space.
bool StandsForItself(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
         c == '*' || c == '_';
}

// Tab, newline, vertical tab, form feed and carriage return (0x09 to 0x0D) and the space all
// encode to '+'. A tab therefore decodes as ' '.
bool IsSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::optional<std::string> UrlDecodeText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      out.push_back(' ');
    } else if (text[i] != '%') {
      out.push_back(text[i]);
    } else {
      // A '%' too close to the end reads as a missing digit: "%4" at the end gives nothing, while
      // "%41x" gives byte 0x41 and then 'x'.
      const int high = i + 1 < text.size() ? HexValue(text[i + 1]) : -1;
      const int low = i + 2 < text.size() ? HexValue(text[i + 2]) : -1;
      if (high < 0 || low < 0) return std::nullopt;
      // Two hexadecimal digits give at most 255, so every escape fits one byte. For example, "%e9"
      // gives 0xE9.
      out.push_back(static_cast<char>(high * 16 + low));
      i += 2;
    }
  }
  return out;
}

std::string UrlEncodeText(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  // This reserves only a lower bound, since each escaped byte grows to three characters.
  out.reserve(bytes.size());
  for (char byte : bytes) {
    const auto c = static_cast<unsigned char>(byte);
    if (StandsForItself(c)) {
      out.push_back(byte);
    } else if (IsSpace(c)) {
      out.push_back('+');
    } else {
      out.push_back('%');
      // The nibbles index the upper-case table: 0xE9 becomes "%E9".
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0x0F]);
    }
  }
  return out;
}

}  // namespace kiv::encoding
