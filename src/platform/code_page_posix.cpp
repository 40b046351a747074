// Code pages on POSIX: iconv under the code page's Windows name ("CP936"),
// with UTF-8 in between.
#include <iconv.h>

#include <cerrno>
#include <string>

#include "platform/code_page.h"
#include "platform/utf8.h"

namespace kiv::platform {

namespace {

std::string IconvName(unsigned code_page) {
  return code_page == kCodePageUtf8 ? std::string("UTF-8") : "CP" + std::to_string(code_page);
}

// The whole input converted, or nothing at the first byte that does not convert.
std::optional<std::string> Convert(std::string_view in, const std::string& from, const std::string& to) {
  iconv_t converter = iconv_open(to.c_str(), from.c_str());
  if (converter == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string out(in.size() * 4 + 16, '\0');
  char* in_next = const_cast<char*>(in.data());
  std::size_t in_left = in.size();
  std::size_t done = 0;
  bool ok = true;
  bool flushing = false;  // all input converted: end a stateful encoding's shift state
  for (;;) {
    char* out_next = out.data() + done;
    std::size_t out_left = out.size() - done;
    const std::size_t result = flushing ? iconv(converter, nullptr, nullptr, &out_next, &out_left)
                                        : iconv(converter, &in_next, &in_left, &out_next, &out_left);
    done = out.size() - out_left;
    if (result != static_cast<std::size_t>(-1)) {
      if (flushing) break;
      flushing = true;
    } else if (errno == E2BIG) {
      out.resize(out.size() * 2);
    } else {
      ok = false;  // EILSEQ, or EINVAL: a sequence cut at the end
      break;
    }
  }
  iconv_close(converter);
  if (!ok) return std::nullopt;
  out.resize(done);
  return out;
}

}  // namespace

std::optional<std::string> WideToCodePage(WStringView text, unsigned code_page) {
  if (!IsWellFormedUtf16(text)) return std::nullopt;
  return Convert(Utf16ToUtf8(text), "UTF-8", IconvName(code_page));
}

std::optional<WString> CodePageToWide(std::string_view bytes, unsigned code_page) {
  const auto utf8 = Convert(bytes, IconvName(code_page), "UTF-8");
  if (!utf8) return std::nullopt;
  return Utf8ToUtf16(*utf8);
}

}  // namespace kiv::platform
