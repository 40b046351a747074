// kivtool dat: the encoded XML data files (safety library, driver catalogue)
// through the library's own codes and loader.
#include <cstdio>
#include <optional>
#include <string>

#include "commands.h"
#include "encoding/composite_codes.h"
#include "encoding/encoded_xml_file.h"
#include "encoding/xml_shape.h"
#include "platform/platform.h"
#include "platform/profile.h"
#include "platform/whole_file.h"

namespace kiv::tool {

namespace {

constexpr std::string_view kHelp =
    "usage: kivtool dat encode IN.xml OUT.dat\n"
    "       kivtool dat decode IN.dat [OUT.xml]\n"
    "       kivtool dat check IN.dat\n"
    "\n"
    "encode  writes the data file of an XML document, padded with trailing spaces\n"
    "        to a length the loader takes, after checking that the library loads\n"
    "        it back as the same document; refuses XML that does not parse\n"
    "decode  writes the document text of a data file (standard output without OUT)\n"
    "check   says whether the library loads the file into a document a lookup can\n"
    "        use and, if not, which rule the file breaks (the library still opens a\n"
    "        document that does not parse, holding what the parser kept)\n";

std::string Printed(const TiXmlDocument& document) {
  TiXmlPrinter printer;
  document.Accept(&printer);
  return printer.Str();
}

std::string Hex2(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", value & 0xFFu);
  return text;
}

// Why the loader refuses to parse a text of this shape.
std::string ShapeFault(const encoding::XmlShape& shape) {
  if (shape.depth > encoding::kMaxXmlNesting) {
    return "nested deeper than " + std::to_string(encoding::kMaxXmlNesting) + " elements: the loader refuses it";
  }
  return "an element with more than " + std::to_string(encoding::kMaxXmlAttributes) +
         " attributes: the loader refuses it";
}

// Why a parsed document is no use to a lookup; nothing when it is.
std::optional<std::string> DocumentFault(const TiXmlDocument& document) {
  if (document.Error()) {
    return "XML parse error at row " + std::to_string(document.ErrorRow()) + ", column " +
           std::to_string(document.ErrorCol()) + ": " + document.ErrorDesc();
  }
  if (document.RootElement() == nullptr) return std::string("no root element");
  return std::nullopt;
}

std::string TextFault(const encoding::EncodedTextDiagnosis& diagnosis, std::string_view text) {
  using Fault = encoding::EncodedTextFault;
  const std::string offset = std::to_string(diagnosis.offset);
  switch (diagnosis.fault) {
    case Fault::kNone:
      return "loads";
    case Fault::kEmpty:
      return "empty (nothing before its first zero byte)";
    case Fault::kShort:
      return "too short: fewer than 3 characters";
    case Fault::kGroupCount:
      return "length rule: " + std::to_string(text.size()) +
             " characters; the loader takes a Base64 text of 4k characters and at most two more";
    case Fault::kNotBase64:
      return "not Base64: character " + Hex2(static_cast<unsigned char>(text[diagnosis.offset])) + " at offset " +
             offset;
    case Fault::kNotNibbleText:
      return "not nibble text: decoded byte " + offset + " is not one the encoder writes";
    case Fault::kLength:
      return "length rule: the document text is " + offset +
             " bytes; the loader takes n bytes with n % 3 == 2 (kivtool dat encode pads it)";
    case Fault::kEmptyDocument:
      return "the document text is empty";
  }
  return "does not load";
}

// The file's bytes after its readability was checked; a message when not.
std::optional<std::string> ReadInput(const WString& path, platform::Sharing sharing) {
  if (!CheckReadable(path)) return std::nullopt;
  auto bytes = platform::ReadWholeFile(path.c_str(), sharing);
  if (!bytes) FailOn(path, "cannot be read");
  return bytes;
}

int Encode(const WString& in, const WString& out) {
  const auto xml = ReadInput(in, platform::Sharing::kReadersAndWriters);
  if (!xml) return kFailure;
  if (xml->empty()) return FailOn(in, "empty");
  if (const auto zero = xml->find('\0'); zero != std::string::npos) {
    return FailOn(in, "holds a zero byte at offset " + std::to_string(zero) + ": a data file's text ends there");
  }
  const std::string padded = encoding::PadForDataFile(*xml);
  const auto source = encoding::ParseDocumentText(padded);
  if (!source) return FailOn(in, ShapeFault(encoding::MeasureXmlShape(padded)));
  if (auto fault = DocumentFault(*source)) return FailOn(in, *fault);
  const std::string expected = Printed(*source);

  // Nothing is written unless the loader takes the content back as this
  // document; the file is then loaded once more as the library opens it.
  const std::string content = encoding::EncodeDataFileText(padded);
  const auto loaded = encoding::LoadEncodedXmlContent(content);
  if (!loaded.document || Printed(*loaded.document) != expected) {
    return FailOn(out, "not written: the library would not load it back as the same document");
  }
  if (!platform::ReplaceFileAtomically(out.c_str(), content)) return FailOn(out, "cannot be written");
  const auto reread = encoding::LoadEncodedXmlFile(out.c_str());
  if (!reread || Printed(*reread) != expected) {
    platform::RemoveFile(out.c_str());
    return FailOn(out, "removed: written, but it did not load back as the same document");
  }
  return kSuccess;
}

int Decode(const WString& in, const WString* out) {
  const auto content = ReadInput(in, platform::Sharing::kReaders);
  if (!content) return kFailure;
  if (content->empty()) return FailOn(in, "empty file");
  const std::string_view text = std::string_view(*content).substr(0, content->find('\0'));
  const std::string document = encoding::DecodeEncodedText(text);
  if (document.empty()) return FailOn(in, TextFault(encoding::DiagnoseEncodedText(text), text));
  if (out == nullptr) {
    Print(document);
    return kSuccess;
  }
  if (!platform::ReplaceFileAtomically(out->c_str(), document)) return FailOn(*out, "cannot be written");
  return kSuccess;
}

int Check(const WString& in) {
  const auto content = ReadInput(in, platform::Sharing::kReaders);
  if (!content) return kFailure;
  if (content->empty()) return FailOn(in, "empty file");
  const auto loaded = encoding::LoadEncodedXmlContent(*content);
  if (loaded.refused_shape) return FailOn(in, ShapeFault(*loaded.refused_shape));
  if (!loaded.document) {
    const std::string_view text = std::string_view(*content).substr(0, content->find('\0'));
    return FailOn(in, TextFault(loaded.text, text));
  }
  if (auto fault = DocumentFault(*loaded.document)) return FailOn(in, *fault);
  // The verdict is the library's own: the file loaded through its path too.
  if (!encoding::LoadEncodedXmlFile(in.c_str())) return FailOn(in, "does not load");
  PrintLine(Narrow(in) + ": loads, root element <" + loaded.document->RootElement()->ValueStr() + ">");
  return kSuccess;
}

}  // namespace

int RunDat(const Words& words) {
  return RunCommand({"dat", {}, 1, 3, kHelp}, words, [](const Args& args) {
    const Words& p = args.positional;
    const std::string sub = Narrow(p[0]);
    if (sub == "encode") {
      if (auto usage = CheckCount("dat encode", args, 3, 3)) return *usage;
      return Encode(p[1], p[2]);
    }
    if (sub == "decode") {
      if (auto usage = CheckCount("dat decode", args, 2, 3)) return *usage;
      return Decode(p[1], p.size() == 3 ? &p[2] : nullptr);
    }
    if (sub == "check") {
      if (auto usage = CheckCount("dat check", args, 2, 2)) return *usage;
      return Check(p[1]);
    }
    return UsageFail("dat", "unknown subcommand '" + sub + "': encode, decode or check");
  });
}

}  // namespace kiv::tool
