// An encoded data file's content, decoded and parsed as OpenKivEncodeFile
// does; and any text that decodes is parsed, walked and printed without
// trouble. The reason a content does not load is named exactly when it does
// not.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "encoding/composite_codes.h"
#include "encoding/encoded_xml_file.h"

namespace {

std::size_t CountElements(const TiXmlNode* node, int depth) {
  if (depth > 1000) std::abort();  // the nesting bound must have refused this
  std::size_t count = 0;
  for (const TiXmlElement* child = node->FirstChildElement(); child; child = child->NextSiblingElement()) {
    for (const TiXmlAttribute* a = child->FirstAttribute(); a; a = a->Next()) count += a->ValueStr().size() > 0;
    count += 1 + CountElements(child, depth + 1);
  }
  return count;
}

void Exercise(const TiXmlDocument& document) {
  CountElements(&document, 0);
  TiXmlPrinter printer;
  document.Accept(&printer);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string file_text(input.substr(0, input.find('\0')));
  const std::string decoded = kiv::encoding::DecodeEncodedText(file_text);
  if (!decoded.empty()) {
    if (auto document = kiv::encoding::ParseDocumentText(decoded)) Exercise(*document);
  }
  // The tools' reasons agree with the loader's verdict, on the whole content
  // as the loader takes it.
  const auto diagnosis = kiv::encoding::DiagnoseEncodedText(file_text);
  if ((diagnosis.fault == kiv::encoding::EncodedTextFault::kNone) == decoded.empty()) std::abort();
  const auto loaded = kiv::encoding::LoadEncodedXmlContent(input);
  if ((loaded.document != nullptr || loaded.refused_shape) == decoded.empty()) std::abort();
  // The raw input as a document text too, so the parser sees every shape.
  if (auto document = kiv::encoding::ParseDocumentText(input)) Exercise(*document);
  return 0;
}
