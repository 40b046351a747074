// UTF-8 <-> UTF-16, the same on every system: the POSIX platform layer's
// stand-in for the ANSI code page, and the texts whose format is UTF-8
// everywhere (zip item names, the usage record's JSON). Ill-formed input
// becomes U+FFFD, never an error.
#ifndef KIV_PLATFORM_UTF8_H
#define KIV_PLATFORM_UTF8_H

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/wide.h"

namespace kiv::platform {

std::string Utf16ToUtf8(WStringView text);
// The same into `out`, terminated, without the heap: false, and `out` not a
// text, when it needs more than `capacity` bytes with the terminator.
bool Utf16ToUtf8(WStringView text, char* out, std::size_t capacity);
WString Utf8ToUtf16(std::string_view text);

}  // namespace kiv::platform

#endif
