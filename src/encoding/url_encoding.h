#ifndef KIV_ENCODING_URL_ENCODING_H
#define KIV_ENCODING_URL_ENCODING_H

#include <string>
#include <string_view>

namespace kiv::encoding {

// Letters, digits and ".-*_" stand for themselves, white space becomes '+',
// every other byte "%XX" (upper-case hexadecimal).
std::string UrlEncodeText(std::string_view bytes);

}  // namespace kiv::encoding

#endif
