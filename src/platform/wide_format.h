// The POSIX build's formatter of UTF-16 printf formats, with the meanings of
// the Windows C runtime's wide formatter: "%s" and "%c" take UTF-16 in a wide
// format, "%hs" and "%hc" 8-bit text (each byte one character), "%ls" and
// "%lc" UTF-16 again; three-digit exponents. Windows formats with the runtime
// itself (FormatWide in platform.h).
#ifndef KIV_PLATFORM_WIDE_FORMAT_H
#define KIV_PLATFORM_WIDE_FORMAT_H

#include <cstdarg>
#include <cstddef>

#include "platform/wide.h"

namespace kiv::platform {

// Formats into at most `capacity` units (no terminator counted): the text
// is cut there, and widths and precisions beyond it are not expanded.
// Conversions: flags "-+ #0", width and precision (numbers or '*'), the size
// prefixes h, l, ll, and d i u x X o c s f F e E g G p %; anything else is
// copied as it stands.
WString FormatUtf16(const WChar* format, std::va_list args, std::size_t capacity);

}  // namespace kiv::platform

#endif
