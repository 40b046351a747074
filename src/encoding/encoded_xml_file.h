// Encoded XML data files: the whole file is the Base64 text of the nibble
// text of an XML document.
#ifndef KIV_ENCODING_ENCODED_XML_FILE_H
#define KIV_ENCODING_ENCODED_XML_FILE_H

#include <memory>
#include <optional>
#include <string_view>

#include "encoding/composite_codes.h"
#include "encoding/tinyxml.h"
#include "encoding/xml_shape.h"
#include "platform/wide.h"

namespace kiv::encoding {

// Parses a decoded document text as the data files are parsed: the encoding
// left to TinyXML, and a document returned even when the text is not
// well-formed (with TinyXML's error state set). A text whose tree would pass
// the bounds of xml_shape.h (nesting, attributes on one element) gives none.
std::unique_ptr<TiXmlDocument> ParseDocumentText(std::string_view text);

// A data file's content as the loader takes it: cut at its first zero byte,
// decoded, parsed. Without a document, `text` names the rule the text broke,
// or `refused_shape` holds the shape for which the document was refused.
struct EncodedXmlContent {
  std::unique_ptr<TiXmlDocument> document;
  EncodedTextDiagnosis text;
  std::optional<XmlShape> refused_shape;
};
EncodedXmlContent LoadEncodedXmlContent(std::string_view content);

// Reads, decodes and parses the file; nothing when the path is null or
// empty, the file does not open, is empty or short, or fails the length
// checks of DecodeEncodedText.
std::unique_ptr<TiXmlDocument> LoadEncodedXmlFile(const WChar* path);

}  // namespace kiv::encoding

#endif
