// Code pages on Windows: the system's own conversions, strict both ways.
#include <windows.h>

#include "platform/code_page.h"
#include "platform/utf8.h"

namespace kiv::platform {

std::optional<std::string> WideToCodePage(WStringView text, unsigned code_page) {
  if (text.empty()) return std::string();
  const int units = static_cast<int>(text.size());
  // UTF-8 takes no flags and no default character. A lone surrogate has no
  // form in it: checked here, as WC_ERR_INVALID_CHARS, which would refuse
  // it, is Vista's (older systems fail the call with ERROR_INVALID_FLAGS).
  const bool utf8 = code_page == kCodePageUtf8;
  if (utf8 && !IsWellFormedUtf16(text)) return std::nullopt;
  const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
  BOOL used_default = FALSE;
  BOOL* const used = utf8 ? nullptr : &used_default;
  int size = WideCharToMultiByte(code_page, flags, text.data(), units, nullptr, 0, nullptr, used);
  if (size <= 0 || used_default) return std::nullopt;
  std::string out(static_cast<std::size_t>(size), '\0');
  size = WideCharToMultiByte(code_page, flags, text.data(), units, out.data(), size, nullptr, used);
  if (size <= 0 || used_default) return std::nullopt;
  out.resize(static_cast<std::size_t>(size));
  return out;
}

std::optional<WString> CodePageToWide(std::string_view bytes, unsigned code_page) {
  if (bytes.empty()) return WString();
  const int count = static_cast<int>(bytes.size());
  int size = MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, bytes.data(), count, nullptr, 0);
  if (size <= 0) return std::nullopt;
  WString out(static_cast<std::size_t>(size), L'\0');
  size = MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, bytes.data(), count, out.data(), size);
  if (size <= 0) return std::nullopt;
  out.resize(static_cast<std::size_t>(size));
  return out;
}

}  // namespace kiv::platform
