// What the examples share: printing the library's UTF-16 texts on both
// builds, and a check that makes an example fail when a result is not the
// one the guide gives.
#ifndef KIV_EXAMPLE_SUPPORT_H
#define KIV_EXAMPLE_SUPPORT_H

#include <cstdio>
#include <cstdlib>
#include <string>

#include "KivUtils.h"

namespace example {

// UTF-16 to UTF-8, for printing.
inline std::string Utf8(const KivWChar* text) {
  std::string out;
  for (; text != nullptr && *text != 0; ++text) {
    unsigned long c = static_cast<unsigned long>(*text) & 0xFFFF;
    if (c >= 0xD800 && c <= 0xDBFF && (text[1] & 0xFC00) == 0xDC00) {
      c = 0x10000 + ((c - 0xD800) << 10) + ((static_cast<unsigned long>(text[1]) & 0xFFFF) - 0xDC00);
      ++text;
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

inline void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "unexpected result: %s\n", what);
    std::exit(1);
  }
}

}  // namespace example

#endif
