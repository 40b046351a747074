// The library's text unit: UTF-16 in wchar_t on Windows, char16_t elsewhere.
#ifndef KIV_PLATFORM_WIDE_H
#define KIV_PLATFORM_WIDE_H

#include <string>
#include <string_view>

#include "KivUtils.h"

namespace kiv {

using WChar = KivWChar;
using WString = std::basic_string<WChar>;
using WStringView = std::basic_string_view<WChar>;

// Length up to the terminator; a null text has length 0.
inline std::size_t WideLength(const WChar* text) { return text == nullptr ? 0 : std::char_traits<WChar>::length(text); }

inline bool IsNullOrEmpty(const WChar* text) { return text == nullptr || text[0] == 0; }

}  // namespace kiv

#endif
