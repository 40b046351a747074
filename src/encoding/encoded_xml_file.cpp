#include "encoding/encoded_xml_file.h"

#include <string>

#include "encoding/composite_codes.h"
#include "encoding/xml_nesting.h"
#include "platform/whole_file.h"

namespace kiv::encoding {

std::unique_ptr<TiXmlDocument> ParseDocumentText(std::string_view text) {
  text = text.substr(0, text.find('\0'));
  if (!XmlNestingWithinBound(text)) return nullptr;
  auto document = std::make_unique<TiXmlDocument>();
  const std::string terminated(text);
  document->Parse(terminated.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
  return document;
}

std::unique_ptr<TiXmlDocument> LoadEncodedXmlFile(const WChar* path) {
  if (IsNullOrEmpty(path)) return nullptr;
  auto content = platform::ReadWholeFile(path, platform::Sharing::kReaders);
  if (!content || content->empty()) return nullptr;
  std::string_view text(*content);
  const std::string decoded = DecodeEncodedText(text.substr(0, text.find('\0')));
  if (decoded.empty()) return nullptr;
  return ParseDocumentText(decoded);
}

}  // namespace kiv::encoding
