// kivtool dat: the encoded XML data files (safety library, driver catalogue)
// through the library's own codes and loader.
#include <cstdio>
#include <optional>
#include <string>

#include "commands.h"
#include "encoding/composite_codes.h"
#include "encoding/encoded_xml_file.h"
#include "encoding/xml_shape.h"
#include "json_text.h"
#include "platform/platform.h"
#include "platform/profile.h"
#include "tool_io.h"
#include "xml_encoding.h"

namespace kiv::tool {

namespace {

constexpr std::string_view kHelp =
    "usage: kivtool dat encode [--from-utf8 --codepage N] IN.xml OUT.dat\n"
    "       kivtool dat decode [--json] IN.dat [OUT.xml]\n"
    "       kivtool dat check [--json] IN.dat...\n"
    "\n"
    "encode  writes the data file of an XML document, padded with trailing spaces\n"
    "        to a length the loader takes, after checking that the library loads\n"
    "        it back as the same document; refuses XML that does not parse. With\n"
    "        --from-utf8 --codepage N, a UTF-8 document is converted to code page N\n"
    "        (936: GBK) and its declaration names that encoding\n"
    "decode  writes the document text of a data file (standard output without OUT);\n"
    "        with --json, prints what the file holds instead (and writes OUT if given)\n"
    "check   says for each file whether the library loads it into a document a\n"
    "        lookup can use and, if not, which rule the file breaks (the library still\n"
    "        opens a document that does not parse, holding what the parser kept);\n"
    "        goes on after a file that fails; exit status 1 when any failed\n"
    "\n"
    "encode and check warn when the XML declaration names an encoding that the\n"
    "text's bytes are not in. '-' is standard input or output.\n";

// Serializes the document through TinyXML's printer. Encode compares these texts to decide whether
// a reload gives back the same document.
std::string Printed(const TiXmlDocument& document) {
  TiXmlPrinter printer;
  document.Accept(&printer);
  return printer.Str();
}

// Only the low byte is formatted, as two uppercase digits, so 0x1A5 prints as "0xA5".
std::string Hex2(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", value & 0xFFu);
  return text;
}

// The encoding the document's declaration names; empty without one.
std::string ParsedEncoding(const TiXmlDocument& document) {
  // A declaration counts only when it is the document's first child.
  const TiXmlNode* first = document.FirstChild();
  const TiXmlDeclaration* declaration = first != nullptr ? first->ToDeclaration() : nullptr;
  return declaration != nullptr ? declaration->Encoding() : std::string();
}

// Why the loader refuses to parse a text of this shape.
std::string ShapeFault(const encoding::XmlShape& shape) {
  // Called only after the loader refused the text. When the depth is within the limit, the fault
  // is therefore reported as the attribute count.
  if (shape.depth > encoding::kMaxXmlNesting) {
    return "nested deeper than " + std::to_string(encoding::kMaxXmlNesting) + " elements: the loader refuses it";
  }
  return "an element with more than " + std::to_string(encoding::kMaxXmlAttributes) +
         " attributes: the loader refuses it";
}

// Why a parsed document is no use to a lookup; nothing when it is.
std::optional<std::string> DocumentFault(const TiXmlDocument& document) {
  // A parse error is checked before the root, so a document that failed part-way is reported by
  // its error row and column.
  if (document.Error()) {
    return "XML parse error at row " + std::to_string(document.ErrorRow()) + ", column " +
           std::to_string(document.ErrorCol()) + ": " + document.ErrorDesc();
  }
  if (document.RootElement() == nullptr) return std::string("no root element");
  return std::nullopt;
}

// The diagnosis offset serves as a character index, a decoded byte index or a length, depending on
// the fault. The final return covers any fault value the switch does not list.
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
      // Here the offset indexes the encoded text itself, and the offending character is shown as
      // its byte value.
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

// A code page to convert the document into, or nothing; a usage error.
struct Conversion {
  // Set only when both options were given and the number is positive.
  std::optional<unsigned> code_page;
  // The status of a usage error that has already been reported; whenever it is set, code_page is
  // empty.
  std::optional<int> usage_error;
};

Conversion ConversionOf(const Args& args) {
  const WChar* code_page = args.Option("codepage");
  // The two options must appear together or not at all; exactly one of them is a usage error.
  if (args.Has("from-utf8") != (code_page != nullptr)) {
    return {std::nullopt, UsageFail("dat encode", "--from-utf8 and --codepage go together")};
  }
  if (code_page == nullptr) return {};
  const auto number = ParseDecimal(code_page);
  // Zero, negative numbers and non-numbers are refused.
  if (!number || *number <= 0) return {std::nullopt, UsageFail("dat encode", "--codepage: a code page number")};
  return {static_cast<unsigned>(*number), std::nullopt};
}

// Steps run in this order: read, convert, pad, parse, verify, encode, reload from memory, write,
// reload from disk. Each failure stops before the next step, and a written file that fails the
// last reload is removed.
int Encode(const WString& in, const WString& out, std::optional<unsigned> code_page) {
  auto xml = ReadInput(in, platform::Sharing::kReadersAndWriters);
  if (!xml) return kFailure;
  if (xml->empty()) return FailOn(in, "empty");
  // A data file's text ends at its first zero byte, so an embedded zero would silently cut the
  // document.
  if (const auto zero = xml->find('\0'); zero != std::string::npos) {
    return FailOn(in, "holds a zero byte at offset " + std::to_string(zero) + ": a data file's text ends there");
  }
  if (code_page) {
    std::string error;
    auto converted = ConvertFromUtf8(*xml, *code_page, error);
    if (!converted) return FailOn(in, error);
    xml = std::move(converted);
  }
  // The text is padded before parsing, so the document checked is exactly the text that gets
  // encoded.
  const std::string padded = encoding::PadForDataFile(*xml);
  const auto source = encoding::ParseDocumentText(padded);
  // No document means the loader refused the text's shape, so the shape is measured to say which
  // limit it broke.
  if (!source) return FailOn(in, ShapeFault(encoding::MeasureXmlShape(padded)));
  if (auto fault = DocumentFault(*source)) return FailOn(in, *fault);
  if (code_page) {
    // The declaration as the parser reads it, not as the rewrite meant it.
    const std::string declared = ParsedEncoding(*source);
    // The name that the declaration must carry for the code page the text was converted into.
    const std::string asked(*EncodingName(*code_page));
    if (declared != asked) {
      return FailOn(in, "not written: after the conversion the declaration names '" + declared + "', not " + asked);
    }
  }
  const std::string expected = Printed(*source);
  // The mismatch is only a warning and does not stop the write.
  if (auto mismatch = EncodingMismatch(*xml)) Warn(Narrow(in), *mismatch);

  // Nothing is written unless the loader takes the content back as this
  // document; a file is then loaded once more as the library opens it.
  const std::string content = encoding::EncodeDataFileText(padded);
  // The encoded content is loaded in memory first, so nothing is written to OUT unless the round
  // trip already holds.
  const auto loaded = encoding::LoadEncodedXmlContent(content);
  if (!loaded.document || Printed(*loaded.document) != expected) {
    return FailOn(out, "not written: the library would not load it back as the same document");
  }
  if (!WriteOutput(out, content)) return kFailure;
  // Standard output cannot be reopened, so the reload from disk is skipped for '-'.
  if (IsStandardStream(out)) return kSuccess;
  const auto reread = encoding::LoadEncodedXmlFile(out.c_str());
  if (!reread || Printed(*reread) != expected) {
    platform::RemoveFile(out.c_str());
    return FailOn(out, "removed: written, but it did not load back as the same document");
  }
  return kSuccess;
}

std::string_view TextBeforeZero(const std::string& content) {
  // With no zero byte, find returns npos and substr keeps the whole content.
  return std::string_view(content).substr(0, content.find('\0'));
}

std::string JsonWarnings(const std::optional<std::string>& mismatch) {
  // The warnings field is an array of zero or one message.
  return mismatch ? JsonArray({JsonString(*mismatch)}) : "[]";
}

// A null out means no OUT argument. Without --json the document goes to standard output; with
// --json only the summary is printed, and OUT, if given, still receives the document.
int Decode(const WString& in, const WString* out, bool json) {
  const auto content = ReadInput(in, platform::Sharing::kReaders);
  if (!content) return kFailure;
  if (content->empty()) return FailOn(in, "empty file");
  const std::string_view text = TextBeforeZero(*content);
  const std::string document = encoding::DecodeEncodedText(text);
  // An empty decode marks a text that failed, and DiagnoseEncodedText names the rule it broke.
  if (document.empty()) return FailOn(in, TextFault(encoding::DiagnoseEncodedText(text), text));
  if (out != nullptr && !WriteOutput(*out, document)) return kFailure;
  if (!json) {
    if (out == nullptr) Print(document);
    return kSuccess;
  }
  const auto parsed = encoding::ParseDocumentText(document);
  // When the parser refused the shape, the fault is the shape fault; otherwise it is the document
  // fault, which is nothing for a usable document.
  const auto fault = parsed ? DocumentFault(*parsed) : ShapeFault(encoding::MeasureXmlShape(document));
  const auto declared = DeclaredEncoding(document);
  // Trailing spaces count as padding. A document of only spaces gives npos + 1 == 0, so the whole
  // size is padding.
  const std::size_t unpadded = document.find_last_not_of(' ') + 1;
  JsonObject object;
  object.Text("file", in)
      .Number("encoded_bytes", static_cast<std::int64_t>(content->size()))
      .Number("document_bytes", static_cast<std::int64_t>(document.size()))
      .Number("padding", static_cast<std::int64_t>(document.size() - unpadded));
  declared ? object.Text("encoding", *declared) : object.Null("encoding");
  // The root is read only when there is no fault, and that guarantees a parsed document with a
  // root element.
  fault ? object.Null("root") : object.Text("root", parsed->RootElement()->ValueStr());
  fault ? object.Text("fault", *fault) : object.Null("fault");
  PrintLine(object.Raw("warnings", JsonWarnings(EncodingMismatch(document))).Done());
  return kSuccess;
}

// The library's verdict on one data file's content.
struct Verdict {
  std::optional<std::string> fault;  // nothing: it loads
  // The root element's name; empty when fault is set.
  std::string root;
  // The encoding warning for the decoded text, if there is one.
  std::optional<std::string> mismatch;
};

// Checks run from the most basic up: empty content, refused shape, text that does not decode,
// unusable document, and last the load through the file's path.
Verdict Judge(const WString& in, const std::string& content) {
  if (content.empty()) return {"empty file", {}, {}};
  const auto loaded = encoding::LoadEncodedXmlContent(content);
  const std::string_view text = TextBeforeZero(content);
  // A refused shape is tested before the missing document, because a refused load also leaves no
  // document.
  if (loaded.refused_shape) return {ShapeFault(*loaded.refused_shape), {}, {}};
  if (!loaded.document) return {TextFault(loaded.text, text), {}, {}};
  if (auto fault = DocumentFault(*loaded.document)) return {fault, {}, {}};
  // The verdict is the library's own: a file loads through its path too.
  if (!IsStandardStream(in) && !encoding::LoadEncodedXmlFile(in.c_str())) return {"does not load", {}, {}};
  return {std::nullopt, loaded.document->RootElement()->ValueStr(),
          EncodingMismatch(encoding::DecodeEncodedText(text))};
}

// Returns whether the file passed. With --json, every file, even one that cannot be read, gets a
// JSON line on standard output.
bool Check(const WString& in, bool json) {
  const auto content = ReadInput(in, platform::Sharing::kReaders);
  const Verdict verdict = content ? Judge(in, *content) : Verdict{"cannot be read", {}, {}};
  if (json) {
    JsonObject object;
    object.Text("file", in).Flag("loads", !verdict.fault);
    verdict.fault ? object.Null("root") : object.Text("root", verdict.root);
    verdict.fault ? object.Text("fault", *verdict.fault) : object.Null("fault");
    PrintLine(object.Raw("warnings", JsonWarnings(verdict.mismatch)).Done());
    return !verdict.fault;
  }
  // In plain mode an unreadable file adds no line here.
  if (!content) return false;
  // FailOn reports the fault, and its status compared with kSuccess becomes this function's false
  // result.
  if (verdict.fault) return FailOn(in, *verdict.fault) == kSuccess;
  PrintLine(Narrow(in) + ": loads, root element <" + verdict.root + ">");
  if (verdict.mismatch) Warn(Narrow(in), *verdict.mismatch);
  return true;
}

}  // namespace

int RunDat(const Words& words) {
  const std::vector<OptionSpec> options = {{"json", false}, {"from-utf8", false}, {"codepage", true}};
  // At least one word, the subcommand, with no upper bound. Each subcommand checks its own count,
  // and that count includes the subcommand word.
  return RunCommand({"dat", options, 1, SIZE_MAX, kHelp}, words, [](const Args& args) {
    const Words& p = args.positional;
    const std::string sub = Narrow(p[0]);
    const bool json = args.Has("json");
    // The conversion options are refused up front for every subcommand but encode, including an
    // unknown one.
    if (sub != "encode" && (args.Has("from-utf8") || args.Has("codepage"))) {
      return UsageFail("dat " + sub, "--from-utf8 and --codepage belong to dat encode");
    }
    if (sub == "encode") {
      if (auto usage = CheckCount("dat encode", args, 3, 3)) return *usage;
      if (json) return UsageFail("dat encode", "takes no --json");
      const Conversion conversion = ConversionOf(args);
      if (conversion.usage_error) return *conversion.usage_error;
      return Encode(p[1], p[2], conversion.code_page);
    }
    if (sub == "decode") {
      if (auto usage = CheckCount("dat decode", args, 2, 3)) return *usage;
      // With --json the summary takes standard output, so the document cannot also be written
      // there.
      if (json && p.size() == 3 && IsStandardStream(p[2])) {
        return UsageFail("dat decode", "--json prints to standard output: OUT cannot be '-'");
      }
      return Decode(p[1], p.size() == 3 ? &p[2] : nullptr, json);
    }
    if (sub == "check") {
      if (auto usage = CheckCount("dat check", args, 2, SIZE_MAX)) return *usage;
      bool all = true;
      // Check is called before the &&, so every file is checked even after one fails.
      for (std::size_t i = 1; i < p.size(); ++i) all = Check(p[i], json) && all;
      return all ? kSuccess : kFailure;
    }
    return UsageFail("dat", "unknown subcommand '" + sub + "': encode, decode or check");
  });
}

}  // namespace kiv::tool
