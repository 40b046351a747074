#include "encoding/encoded_xml_file.h"

#include <string>

#include "encoding/composite_codes.h"
#include "encoding/xml_shape.h"
#include "platform/whole_file.h"

namespace kiv::encoding {

namespace {

// More than the longest character TinyXML steps over (4 bytes) plus its
// look-ahead.
constexpr std::size_t kParseTailZeros = 16;

}  // namespace

std::unique_ptr<TiXmlDocument> ParseDocumentText(std::string_view text) {
  text = text.substr(0, text.find('\0'));
  if (!MeasureXmlShape(text).WithinBounds()) return nullptr;
  // TinyXML steps over a multi-byte character whole, even when the text ends
  // inside it, and then reads on past the terminator: the zeros that follow
  // stop it inside this buffer.
  std::string padded(text);
  padded.append(kParseTailZeros, '\0');
  auto document = std::make_unique<TiXmlDocument>();
  document->Parse(padded.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
  return document;
}

std::unique_ptr<TiXmlDocument> LoadEncodedXmlFile(const WChar* path) {
  if (IsNullOrEmpty(path)) return nullptr;
  auto content = platform::ReadWholeFile(path, platform::Sharing::kReaders);
  if (!content) return nullptr;
  return LoadEncodedXmlContent(*content).document;
}

EncodedXmlContent LoadEncodedXmlContent(std::string_view content) {
  EncodedXmlContent result;
  const std::string_view text = content.substr(0, content.find('\0'));
  const std::string decoded = DecodeEncodedText(text);
  if (decoded.empty()) {
    // The loader needs no reason; only a failure pays for finding it.
    result.text = DiagnoseEncodedText(text);
    return result;
  }
  result.document = ParseDocumentText(decoded);
  if (!result.document) result.refused_shape = MeasureXmlShape(decoded);
  return result;
}

}  // namespace kiv::encoding
