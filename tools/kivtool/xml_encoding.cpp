/*
 * Checks and repairs the match between the encoding an XML text's declaration names and the bytes
 * it holds. Declaration finds "<?xml ... ?>" after an optional UTF-8 mark, and EncodingValue
 * locates the quoted encoding value inside it. kEncodings maps lower-case names to code pages in
 * both directions. EncodingMismatch tries the bytes as UTF-8 and as the declared code page through
 * the platform conversions. ConvertFromUtf8 re-encodes UTF-8 text into a code page, names the
 * first character lacking a form there, and rewrites or adds the declaration so it names the new
 * page.
 */
#include "xml_encoding.h"

#include <cstdio>

#include "platform/code_page.h"
#include "platform/utf8.h"

namespace kiv::tool {

namespace {

struct NamedCodePage {
  // CodePageOf lowers the declared name before comparing, so only lower-case entries here can
  // match.
  std::string_view name;  // lower case
  unsigned code_page;
};

// The first name of a code page is the one a converted text declares.
constexpr NamedCodePage kEncodings[] = {
    {"gb2312", 936},
    {"gbk", 936},
    {"cp936", 936},
    {"x-gbk", 936},
    {"big5", 950},
    {"shift_jis", 932},
    {"windows-31j", 932},
    {"euc-kr", 949},
    {"windows-1250", 1250},
    {"windows-1251", 1251},
    {"windows-1252", 1252},
    {"windows-1253", 1253},
    {"windows-1254", 1254},
    {"windows-1255", 1255},
    {"windows-1256", 1256},
    {"windows-1257", 1257},
    {"windows-1258", 1258},
    {"utf-8", platform::kCodePageUtf8},
    {"utf8", platform::kCodePageUtf8},
};

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

// Lowers ASCII letters only, leaving other bytes as they are: "GB2312" becomes "gb2312".
std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

// A name missing from kEncodings, such as "iso-8859-1", gives nothing, and EncodingMismatch then
// stays silent.
std::optional<unsigned> CodePageOf(std::string_view encoding) {
  const std::string lower = Lower(encoding);
  for (const NamedCodePage& named : kEncodings) {
    if (named.name == lower) return named.code_page;
  }
  return std::nullopt;
}

// The declaration "<?xml ... ?>" at the start of the text, after a byte
// order mark; its text is empty when there is none. `offset` is where it
// starts (or would start) in the text, so that a rewrite of the text finds
// it in the same place.
struct DeclarationSpan {
  std::size_t offset;
  std::string_view text;
};

DeclarationSpan Declaration(std::string_view xml) {
  // Only one leading mark is skipped here, giving an offset of 3 when it is present.
  const std::size_t offset = xml.substr(0, kUtf8Mark.size()) == kUtf8Mark ? kUtf8Mark.size() : 0;
  xml.remove_prefix(offset);
  // The declaration must start right at the offset; leading whitespace means there is none.
  if (xml.substr(0, 5) != "<?xml") return {offset, {}};
  const std::size_t end = xml.find("?>");
  // The span includes the closing "?>". An unterminated "<?xml" gives empty text, handled as no
  // declaration.
  return {offset, end == std::string_view::npos ? std::string_view() : xml.substr(0, end + 2)};
}

// Where the encoding attribute's value lies in the declaration.
struct ValueSpan {
  std::size_t start;
  std::size_t length;
};

std::optional<ValueSpan> EncodingValue(std::string_view declaration) {
  // Takes the first "encoding" anywhere in the declaration; adding 8 steps past the word.
  const std::size_t name = declaration.find("encoding");
  if (name == std::string_view::npos) return std::nullopt;
  std::size_t at = name + 8;
  while (at < declaration.size() && (declaration[at] == ' ' || declaration[at] == '=')) ++at;
  if (at >= declaration.size() || (declaration[at] != '"' && declaration[at] != '\'')) return std::nullopt;
  // The closing quote must match the opening one. For `<?xml version="1.0" encoding="gbk"?>` the
  // word is at 20, the quote at 29, the close at 33, giving the span {30, 3}.
  const std::size_t close = declaration.find(declaration[at], at + 1);
  if (close == std::string_view::npos) return std::nullopt;
  return ValueSpan{at + 1, close - at - 1};
}

bool IsAscii(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// Writes at least four hex digits: 0xE9 gives "U+00E9" and 0x1F600 gives "U+1F600".
std::string CharacterName(char32_t code_point) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(code_point));
  return text;
}

}  // namespace

std::optional<std::string> DeclaredEncoding(std::string_view xml) {
  // The span EncodingValue gives is relative to the declaration, not to the whole text.
  const std::string_view declaration = Declaration(xml).text;
  const auto value = EncodingValue(declaration);
  if (!value) return std::nullopt;
  return std::string(declaration.substr(value->start, value->length));
}

std::optional<std::string> EncodingMismatch(std::string_view xml) {
  const auto declared = DeclaredEncoding(xml);
  // Pure-ASCII text is never reported, whatever it declares.
  if (!declared || IsAscii(xml)) return std::nullopt;
  const auto code_page = CodePageOf(*declared);
  if (!code_page) return std::nullopt;
  // Valid UTF-8 under a non-UTF-8 declaration is the case reported with the conversion hint.
  const bool utf8 = platform::CodePageToWide(xml, platform::kCodePageUtf8).has_value();
  if (*code_page == platform::kCodePageUtf8) {
    if (utf8) return std::nullopt;
    return "the declaration names " + *declared + ", but the text is not UTF-8";
  }
  const std::string page = std::to_string(*code_page);
  if (utf8) {
    return "the text is UTF-8, but the declaration names " + *declared + ": hosts whose ANSI code page is " + page +
           " show its texts garbled (kivtool dat encode --from-utf8 --codepage " + page + " converts it)";
  }
  // Reached only when the bytes are not UTF-8 and the declared page is not UTF-8.
  if (!platform::CodePageToWide(xml, *code_page)) {
    return "the declaration names " + *declared + ", but the text is not text of code page " + page;
  }
  return std::nullopt;
}

std::optional<std::string_view> EncodingName(unsigned code_page) {
  for (const NamedCodePage& named : kEncodings) {
    if (named.code_page == code_page) return named.name;
  }
  return std::nullopt;
}

std::optional<std::string> ConvertFromUtf8(std::string_view xml, unsigned code_page, std::string& error) {
  // Uses the first entry for the page in kEncodings: 936 gives "gb2312", 932 gives "shift_jis".
  const auto name = EncodingName(code_page);
  if (!name) {
    error = "no encoding name known for code page " + std::to_string(code_page);
    return std::nullopt;
  }
  // A repeated mark, as editors leave one, would stand before the declaration.
  while (xml.substr(0, kUtf8Mark.size()) == kUtf8Mark) xml.remove_prefix(kUtf8Mark.size());
  const auto wide = platform::CodePageToWide(xml, platform::kCodePageUtf8);
  if (!wide) {
    error = "not UTF-8 text";
    return std::nullopt;
  }
  auto converted = platform::WideToCodePage(*wide, code_page);
  if (!converted) {
    // Find the first character without a form, for the message.
    std::size_t line = 1;
    // Converts one character at a time to find the first one that fails, counting '\n' for the
    // line. A high surrogate with a unit after it is taken as a pair.
    for (std::size_t i = 0; i < wide->size(); ++i) {
      const std::size_t units = (i + 1 < wide->size() && (*wide)[i] >= 0xD800 && (*wide)[i] < 0xDC00) ? 2 : 1;
      const WStringView character = WStringView(*wide).substr(i, units);
      if (!platform::WideToCodePage(character, code_page)) {
        const char32_t point =
            units == 1 ? character[0] : 0x10000 + ((character[0] - 0xD800u) << 10) + (character[1] - 0xDC00u);
        error = "line " + std::to_string(line) + ": the character " + CharacterName(point) +
                " has no form in code page " + std::to_string(code_page);
        return std::nullopt;
      }
      if ((*wide)[i] == '\n') ++line;
      // Steps over the second unit of a pair.
      i += units - 1;
    }
    // Reached when every character converts alone but the whole text does not.
    error = "cannot be converted to code page " + std::to_string(code_page);
    return std::nullopt;
  }
  // The declaration names the new encoding.
  const DeclarationSpan declaration = Declaration(*converted);
  const auto value = EncodingValue(declaration.text);
  if (value) {
    // Replaces the old value in place, e.g. "utf-8" becomes "gbk", keeping the quotes.
    converted->replace(declaration.offset + value->start, value->length, *name);
  } else if (!declaration.text.empty()) {
    // Inserts the attribute just before the closing "?>".
    converted->insert(declaration.offset + declaration.text.size() - 2, " encoding=\"" + std::string(*name) + "\" ");
  } else {
    // With no declaration a new one is put at the offset, ahead of the text.
    converted->insert(declaration.offset, "<?xml version=\"1.0\" encoding=\"" + std::string(*name) + "\" ?>\n");
  }
  return converted;
}

}  // namespace kiv::tool
