#ifndef KIV_ENCODING_URL_ENCODING_H
#define KIV_ENCODING_URL_ENCODING_H

#include <optional>
#include <string>
#include <string_view>

namespace kiv::encoding {

// Letters, digits and ".-*_" stand for themselves, white space becomes '+',
// every other byte "%XX" (upper-case hexadecimal).
std::string UrlEncodeText(std::string_view bytes);

// The reverse: "%XX" (either case) gives its byte, '+' a space, other bytes
// stand for themselves. Nothing for a '%' without two hexadecimal digits.
std::optional<std::string> UrlDecodeText(std::string_view text);

}  // namespace kiv::encoding

#endif
