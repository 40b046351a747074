/*
 * Converts between UTF-16 and UTF-8 through code points, with no system calls. Both Utf16ToUtf8
 * overloads share EncodeUtf8, which writes into a growing std::string or into a FixedBytes sink
 * over the caller's buffer. Utf8ToUtf16 decodes the bytes itself and turns each ill-formed
 * sequence into one U+FFFD.
 */
#include "platform/utf8.h"

#include <cstdint>

namespace kiv::platform {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

template <typename Out>
void AppendUtf8(Out& out, char32_t code) {
  // Chooses the shortest form by range: U+00E9 gives 0xC3 (0xC0 | 3) and then 0xA9 (0x80 | 0x29).
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code >> 6)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (code >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

// Code points above 0xFFFF become a pair: U+1F600 minus 0x10000 is 0xF600, which gives 0xD83D and
// 0xDE00.
void AppendUtf16(WString& out, char32_t code) {
  if (code < 0x10000) {
    out.push_back(static_cast<WChar>(code));
  } else {
    code -= 0x10000;
    out.push_back(static_cast<WChar>(0xD800 | (code >> 10)));
    out.push_back(static_cast<WChar>(0xDC00 | (code & 0x3FF)));
  }
}

// Bytes into a caller's buffer, as many as fit.
struct FixedBytes {
  // Keeps counting past the capacity without writing, so size ends as the byte count the whole
  // text needs.
  void push_back(char byte) {
    if (size < capacity) bytes[size] = byte;
    ++size;
  }
  char* bytes;
  std::size_t capacity;
  std::size_t size = 0;
};

template <typename Out>
void EncodeUtf8(WStringView text, Out& out) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t unit = static_cast<std::uint16_t>(text[i]);
    if (IsHighSurrogate(unit) && i + 1 < text.size() && IsLowSurrogate(static_cast<std::uint16_t>(text[i + 1]))) {
      char32_t low = static_cast<std::uint16_t>(text[++i]);
      AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
    } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
      AppendUtf8(out, kReplacement);
    } else {
      AppendUtf8(out, unit);
    }
  }
}

}  // namespace

std::string Utf16ToUtf8(WStringView text) {
  std::string out;
  out.reserve(text.size());
  EncodeUtf8(text, out);
  return out;
}

bool Utf16ToUtf8(WStringView text, char* out, std::size_t capacity) {
  if (capacity == 0) return false;
  // One byte is held back for the terminator: with capacity 4, a 3-byte text fits, while a 4-byte
  // text returns false with three bytes written and no terminator.
  FixedBytes bytes{out, capacity - 1};
  EncodeUtf8(text, bytes);
  if (bytes.size > bytes.capacity) return false;
  out[bytes.size] = 0;
  return true;
}

WString Utf8ToUtf16(std::string_view text) {
  WString out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    unsigned char lead = static_cast<unsigned char>(text[i]);
    int trail;
    char32_t code;
    char32_t minimum;
    if (lead < 0x80) {
      out.push_back(lead);
      ++i;
      continue;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      trail = 1, code = lead & 0x1F, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      trail = 2, code = lead & 0x0F, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      trail = 3, code = lead & 0x07, minimum = 0x10000;
    } else {
      AppendUtf16(out, kReplacement);
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    // Takes at most `trail` continuation bytes and stops at the end of the text or at the first
    // byte outside 0x80..0xBF.
    for (; j < text.size() && j <= i + static_cast<std::size_t>(trail); ++j) {
      unsigned char next = static_cast<unsigned char>(text[j]);
      if ((next & 0xC0) != 0x80) break;
      code = (code << 6) | (next & 0x3F);
    }
    bool complete = j == i + 1 + static_cast<std::size_t>(trail);
    // Overlong forms (0xE0 0x80 0x80 decodes to 0, below 0x800), values past U+10FFFF and encoded
    // surrogates each give a single U+FFFD.
    if (!complete || code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
      AppendUtf16(out, kReplacement);
      // Resumes at j, the first byte not taken: "\xC3A" gives U+FFFD and then 'A', and a sequence
      // cut off by the end of the text gives one U+FFFD.
      i = complete ? j : (j == i + 1 ? i + 1 : j);
      continue;
    }
    AppendUtf16(out, code);
    i = j;
  }
  return out;
}

}  // namespace kiv::platform
