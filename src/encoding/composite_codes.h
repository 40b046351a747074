// The composite codes: the usage record's query-string form and the content
// of the encoded data files.
#ifndef KIV_ENCODING_COMPOSITE_CODES_H
#define KIV_ENCODING_COMPOSITE_CODES_H

#include <optional>
#include <string>
#include <string_view>

namespace kiv::encoding {

// Nibble text, then Base64, then URL encoding. Empty for an empty input and
// for an input that holds a zero byte.
std::string EncodeForUrl(std::string_view bytes);

// The reverse of EncodeForUrl: escapes undone, Base64, then nibble text.
// Nothing when an escape is malformed.
std::optional<std::string> DecodeFromUrl(std::string_view text);

// Base64, then nibble text: the content of an encoded data file. Empty for
// an empty input and for an input that fails the length checks: the decoded
// byte count must not exceed 3 * floor(S / 4) for S characters, and the text
// length plus one must equal exactly half the decoded byte count.
std::string DecodeEncodedText(std::string_view text);

// The data file content for a document text: Base64 of its nibble text. It
// loads back only when the text is n bytes with n % 3 == 2 and no zero byte;
// PadForDataFile appends the spaces (at most two) that make it so.
std::string EncodeDataFileText(std::string_view documentText);
std::string PadForDataFile(std::string_view documentText);

}  // namespace kiv::encoding

#endif
