// UTF-8 <-> UTF-16, used by the POSIX platform layer where UTF-8 plays the
// part of the ANSI code page. Ill-formed input becomes U+FFFD, never an error.
#ifndef KIV_PLATFORM_UTF8_H
#define KIV_PLATFORM_UTF8_H

#include <string>
#include <string_view>

#include "platform/wide.h"

namespace kiv::platform {

std::string Utf16ToUtf8(WStringView text);
WString Utf8ToUtf16(std::string_view text);

}  // namespace kiv::platform

#endif
