/*
 * Chains nibble text, Base64 and URL escaping into the usage record's URL form and into the
 * content of the encoded data files. Length checks on each result turn any mismatch into an empty
 * string. DiagnoseEncodedText runs the decoder first, and only for text that fails does it name
 * the first rule broken.
 */
#include "encoding/composite_codes.h"

#include <algorithm>
#include <cstdint>

#include "encoding/base64.h"
#include "encoding/nibble_text.h"
#include "encoding/url_encoding.h"

namespace kiv::encoding {

std::string EncodeForUrl(std::string_view bytes) {
  if (bytes.empty()) return std::string();
  const std::string nibbles = NibbleEncode(bytes);
  // Any result other than exactly two bytes per input byte, which the header ties to a zero byte
  // in the input, returns empty.
  if (nibbles.size() != 2 * bytes.size()) return std::string();
  const std::string base64 = Base64EncodeBytes(nibbles);
  if (base64.size() != 4 * ((nibbles.size() + 2) / 3)) return std::string();
  return UrlEncodeText(base64);
}

std::optional<std::string> DecodeFromUrl(std::string_view text) {
  const std::optional<std::string> base64 = UrlDecodeText(text);
  if (!base64) return std::nullopt;
  // The whole unescaped text is the count, so the lenient group rule of Base64DecodeBytes applies
  // to it.
  return NibbleDecode(Base64DecodeBytes(*base64, base64->size()));
}

std::string DecodeEncodedText(std::string_view text) {
  if (text.empty()) return std::string();
  const std::string decoded = Base64DecodeBytes(text, text.size());
  // This exceeds 3 * (S / 4) only when S % 4 == 3 and an extra group was read. For example, S = 7
  // decodes 6 bytes, which is more than 3.
  if (decoded.size() > 3 * (text.size() / 4)) return std::string();
  std::string result = NibbleDecode(decoded);
  // The decoded bytes include the padding's zeros. For example, a 5-byte text encodes to 16
  // characters and decodes to 12 bytes, and 12 / 2 = 6 = 5 + 1.
  if (result.size() + 1 != decoded.size() / 2) return std::string();
  return result;
}

namespace {

bool IsBase64Letter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

// The offset of the first character of the groups read that the alphabet
// lacks: '=' only closes the text.
std::optional<std::size_t> FirstNonBase64(std::string_view groups) {
  std::size_t end = groups.size();
  while (end > 0 && end + 2 > groups.size() && groups[end - 1] == '=') --end;
  for (std::size_t i = 0; i < end; ++i) {
    if (!IsBase64Letter(groups[i])) return i;
  }
  return std::nullopt;
}

// The offset of the first byte before the zeros that end the nibble text
// which the encoder could not have written; an odd count of them fails at
// the last.
std::optional<std::size_t> FirstNonNibble(std::string_view decoded) {
  // The scan stops at the first zero byte, or runs to the end when there is none, since min turns
  // npos into the size.
  const std::size_t end = std::min(decoded.find('\0'), decoded.size());
  for (std::size_t i = 0; i < end; ++i) {
    const auto byte = static_cast<std::uint8_t>(decoded[i]);
    // Even offsets must hold a high-nibble byte and odd offsets a low-nibble byte. Each kind spans
    // the 16 values that start at the code for nibble 0.
    const std::uint8_t low = i % 2 == 0 ? NibbleHigh(0) : NibbleLow(0);
    if (byte < low || byte > low + 0x0F) return i;
    // A pair that stands for a zero byte ends the text early.
    if (i % 2 == 1 && NibbleDecodePair(static_cast<std::uint8_t>(decoded[i - 1]), byte) == 0) return i - 1;
  }
  // An odd count of bytes before the zeros leaves the last byte without a partner.
  if (end % 2 == 1) return end - 1;
  return std::nullopt;
}

}  // namespace

EncodedTextDiagnosis DiagnoseEncodedText(std::string_view text) {
  using Fault = EncodedTextFault;
  // Asking the decoder first makes kNone exactly the case where DecodeEncodedText succeeds.
  if (!DecodeEncodedText(text).empty()) return {Fault::kNone, 0};
  if (text.empty()) return {Fault::kEmpty, 0};
  if (text.size() < 3) return {Fault::kShort, 0};
  if (text.size() % 4 == 3) return {Fault::kGroupCount, 0};
  // Only whole groups of four are examined.
  if (auto offset = FirstNonBase64(text.substr(0, text.size() / 4 * 4))) return {Fault::kNotBase64, *offset};
  const std::string decoded = Base64DecodeBytes(text, text.size());
  if (auto offset = FirstNonNibble(decoded)) return {Fault::kNotNibbleText, *offset};
  const std::string document = NibbleDecode(decoded);
  // The length checks hold here, so DecodeEncodedText failed only because the document text is
  // empty, as with 2 or 3 decoded bytes.
  if (document.size() + 1 == decoded.size() / 2) return {Fault::kEmptyDocument, 0};
  // Every other rule held, so the length check is what failed, and the offset carries the
  // document's byte count.
  return {Fault::kLength, document.size()};
}

// The text is neither padded nor checked here: callers run it through PadForDataFile first.
std::string EncodeDataFileText(std::string_view documentText) { return Base64EncodeBytes(NibbleEncode(documentText)); }

std::string PadForDataFile(std::string_view documentText) {
  std::string padded(documentText);
  while (padded.size() % 3 != 2) padded.push_back(' ');
  return padded;
}

}  // namespace kiv::encoding
