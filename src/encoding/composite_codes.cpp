#include "encoding/composite_codes.h"

#include "encoding/base64.h"
#include "encoding/nibble_text.h"
#include "encoding/url_encoding.h"

namespace kiv::encoding {

std::string EncodeForUrl(std::string_view bytes) {
  if (bytes.empty()) return std::string();
  const std::string nibbles = NibbleEncode(bytes);
  if (nibbles.size() != 2 * bytes.size()) return std::string();
  const std::string base64 = Base64EncodeBytes(nibbles);
  if (base64.size() != 4 * ((nibbles.size() + 2) / 3)) return std::string();
  return UrlEncodeText(base64);
}

std::optional<std::string> DecodeFromUrl(std::string_view text) {
  const std::optional<std::string> base64 = UrlDecodeText(text);
  if (!base64) return std::nullopt;
  return NibbleDecode(Base64DecodeBytes(*base64, base64->size()));
}

std::string DecodeEncodedText(std::string_view text) {
  if (text.empty()) return std::string();
  const std::string decoded = Base64DecodeBytes(text, text.size());
  if (decoded.size() > 3 * (text.size() / 4)) return std::string();
  std::string result = NibbleDecode(decoded);
  if (result.size() + 1 != decoded.size() / 2) return std::string();
  return result;
}

std::string EncodeDataFileText(std::string_view documentText) { return Base64EncodeBytes(NibbleEncode(documentText)); }

std::string PadForDataFile(std::string_view documentText) {
  std::string padded(documentText);
  while (padded.size() % 3 != 2) padded.push_back(' ');
  return padded;
}

}  // namespace kiv::encoding
