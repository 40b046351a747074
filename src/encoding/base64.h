// Base64 with the standard alphabet and '=' padding, no line breaks.
#ifndef KIV_ENCODING_BASE64_H
#define KIV_ENCODING_BASE64_H

#include <string>
#include <string_view>

namespace kiv::encoding {

// 4 characters for every started group of 3 bytes.
std::string Base64EncodeBytes(std::string_view bytes);

// The lenient decoder of the data files: it rejects nothing. It reads
// floor((count + 1) / 4) groups of 4 characters from `text`, a character
// past its end counting as the terminating zero; characters outside the
// alphabet ('=', white space, zero) have the value 0, and padding is not
// subtracted: 3 bytes a group. A count below 3 gives no bytes.
std::string Base64DecodeBytes(std::string_view text, std::size_t count);

}  // namespace kiv::encoding

#endif
