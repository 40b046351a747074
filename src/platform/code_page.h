// Texts in a code page named by its Windows number (936, 1252, 65001...),
// for the tools that make data files for hosts of another code page. The
// library itself only crosses into the ANSI code page (platform.h).
#ifndef KIV_PLATFORM_CODE_PAGE_H
#define KIV_PLATFORM_CODE_PAGE_H

#include <optional>
#include <string>
#include <string_view>

#include "platform/wide.h"

namespace kiv::platform {

constexpr unsigned kCodePageUtf8 = 65001;

// Nothing when a character has no form in the code page (never a default
// character in its place), or the system does not know the code page.
std::optional<std::string> WideToCodePage(WStringView text, unsigned code_page);

// Nothing when the bytes are not text of the code page, or the system does
// not know it.
std::optional<WString> CodePageToWide(std::string_view bytes, unsigned code_page);

}  // namespace kiv::platform

#endif
