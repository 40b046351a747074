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

// Which rule of DecodeEncodedText a text breaks, for the tools that make and
// check data files (the loader itself only needs the verdict). The first
// broken rule is named: a text that is not Base64 or not nibble text usually
// fails the length checks as a consequence, and saying so helps no one.
enum class EncodedTextFault {
  kNone,           // decodes to a document text
  kEmpty,          // no characters
  kShort,          // fewer than 3 characters: no Base64 group at all
  kGroupCount,     // 4k + 3 characters: the decoder reads one group too many
  kNotBase64,      // `offset`: a character outside the alphabet, or '=' inside
  kNotNibbleText,  // `offset`: a decoded byte that is no nibble of the text
  kLength,         // `offset`: the document's byte count, which fails the checks
  kEmptyDocument,  // passes the checks, but the document text is empty
};
struct EncodedTextDiagnosis {
  EncodedTextFault fault = EncodedTextFault::kNone;
  std::size_t offset = 0;
};
EncodedTextDiagnosis DiagnoseEncodedText(std::string_view text);

// The data file content for a document text: Base64 of its nibble text. It
// loads back only when the text is n bytes with n % 3 == 2 and no zero byte;
// PadForDataFile appends the spaces (at most two) that make it so.
std::string EncodeDataFileText(std::string_view documentText);
std::string PadForDataFile(std::string_view documentText);

}  // namespace kiv::encoding

#endif
