/*
 * Opens, edits and writes an XML file that holds one named list element under its root.
 * OpenListDocument reads the whole file, normalises line ends and parses it. It keeps unparsable
 * text aside, notes whether TinyXML reads the text as UTF-8, and finds or creates the list
 * element. WriteListDocument prints the tree; for a UTF-8 source containing non-ASCII bytes, it
 * writes only when the printed text parses back with the same item count. Unparsable originals are
 * kept as ".bad" before the file is replaced. The parsers mimic the C conversions for attribute
 * text. ChildElementIndex must be told of each append and each removal made under it.
 */
#include "downloads/list_document.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <limits>

#include "common/c_locale_ctype.h"
#include "common/xml_search.h"
#include "encoding/encoded_xml_file.h"
#include "platform/platform.h"
#include "platform/whole_file.h"

namespace kiv::downloads {

namespace {

// Used only for a new document; an existing file keeps its own root, whatever that is named.
constexpr char kNewRootName[] = "KivInfo";
constexpr char kCountAttribute[] = "Count";
// Up to this many lookups, a scan of the children costs less than an index.
constexpr std::size_t kScannedLookups = 8;

using ctype::IsSpace;

// Skips white space and a sign; true when the sign was '-'.
bool SkipSpaceAndSign(const char*& text) {
  while (IsSpace(*text)) ++text;
  // Only one sign is taken.
  const bool negative = *text == '-';
  if (*text == '-' || *text == '+') ++text;
  return negative;
}

// As TinyXML decides: a byte order mark, or a declaration whose encoding is
// empty or UTF-8.
bool ReadAsUtf8(std::string_view text, const TiXmlDocument& document) {
  // EF BB BF is the UTF-8 byte order mark.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") return true;
  // Only the first declaration decides. With no declaration and no mark, the text is not read as
  // UTF-8.
  for (const TiXmlNode* node = document.FirstChild(); node != nullptr; node = node->NextSibling()) {
    if (const TiXmlDeclaration* declaration = node->ToDeclaration()) {
      const std::string_view encoding = declaration->Encoding();
      return encoding.empty() || xml::EqualsIgnoringAsciiCase(encoding, "UTF-8") ||
             xml::EqualsIgnoringAsciiCase(encoding, "UTF8");
    }
  }
  return false;
}

bool HasNonAscii(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  }
  return false;
}

std::size_t ChildElements(const TiXmlElement& element) {
  std::size_t count = 0;
  for (const TiXmlElement* e = element.FirstChildElement(); e != nullptr; e = e->NextSiblingElement()) ++count;
  return count;
}

// The printed text parses, and its list element holds as many items.
bool ReadsBack(std::string_view printed, const ListDocument& list_document) {
  auto reparsed = encoding::ParseDocumentText(printed);
  if (!reparsed || reparsed->Error() || reparsed->RootElement() == nullptr) return false;
  const TiXmlElement* list = reparsed->RootElement()->FirstChildElement(list_document.list_name);
  // Only the number of child elements is compared, not their content.
  return list != nullptr && ChildElements(*list) == ChildElements(*list_document.list);
}

std::unique_ptr<TiXmlDocument> NewDocument() {
  auto document = std::make_unique<TiXmlDocument>();
  // A new file declares gb2312, not UTF-8.
  document->LinkEndChild(new TiXmlDeclaration("1.0", "gb2312", ""));
  document->LinkEndChild(new TiXmlElement(kNewRootName));
  return document;
}

}  // namespace

// Works in place: CRLF and a lone CR each become one LF, so "a\r\nb\rc" becomes "a\nb\nc". `out`
// never passes `in`, so no unread byte is overwritten.
void NormaliseLineEnds(std::string& text) {
  std::size_t out = 0;
  for (std::size_t in = 0; in < text.size(); ++in) {
    if (text[in] == '\r') {
      text[out++] = '\n';
      if (in + 1 < text.size() && text[in + 1] == '\n') ++in;
    } else {
      text[out++] = text[in];
    }
  }
  text.resize(out);
}

std::optional<ListDocument> OpenListDocument(const WChar* path, const char* list_name) {
  ListDocument result;
  result.list_name = list_name;
  auto content = platform::ReadWholeFile(path, platform::Sharing::kReadersAndWriters);
  // A file that is there but cannot be read is not replaced: its list would
  // be lost.
  if (!content && platform::PathExists(path)) return std::nullopt;
  // A missing or empty file falls through to a new document.
  if (content && !content->empty()) {
    NormaliseLineEnds(*content);
    result.document = encoding::ParseDocumentText(*content);
    if (result.document && !result.document->Error()) {
      // The text parsed but has no root element, and this is refused rather than replaced.
      if (result.document->RootElement() == nullptr) return std::nullopt;
      result.read_as_utf8 = ReadAsUtf8(*content, *result.document);
    } else {
      result.document.reset();
      // Kept so that WriteListDocument saves these bytes as ".bad" before replacing the file.
      result.unparsable = std::move(content);
    }
  }
  if (!result.document) result.document = NewDocument();

  TiXmlElement* root = result.document->RootElement();
  // The first element of that name under the root. If none exists, one with Count "0" is appended
  // at the end of the root.
  result.list = root->FirstChildElement(list_name);
  if (result.list == nullptr) {
    auto list = std::make_unique<TiXmlElement>(list_name);
    list->SetAttribute(kCountAttribute, "0");
    // LinkEndChild takes ownership of the released element.
    result.list = root->LinkEndChild(list.release())->ToElement();
  }
  return result;
}

bool WriteListDocument(const ListDocument& list_document, const WChar* path) {
  TiXmlPrinter printer;
  list_document.document->Accept(&printer);
  // The reparse runs only for a source read as UTF-8 whose printed text has non-ASCII bytes.
  // Otherwise the text is written unchecked.
  if (list_document.read_as_utf8 && HasNonAscii(printer.Str()) && !ReadsBack(printer.Str(), list_document)) {
    return false;
  }
  if (list_document.unparsable) {
    // The kept copy is written first; if that fails, the file is not replaced, so its original
    // bytes are not lost.
    WString kept = WString(path) + KIV_WTEXT(".bad");
    if (!platform::ReplaceFileAtomically(kept.c_str(), *list_document.unparsable)) return false;
  }
  return platform::ReplaceFileAtomically(path, printer.Str());
}

std::int32_t ReadCount(const TiXmlElement& list) {
  const char* text = list.Attribute(kCountAttribute);
  // A missing attribute counts as 0.
  return text == nullptr ? 0 : ParseInt32(text);
}

void WriteCount(TiXmlElement& list, std::int32_t count) { list.SetAttribute(kCountAttribute, std::to_string(count)); }

// As "%d" scans: the digits wrap modulo 2^32.
std::int32_t ParseInt32(const char* text) {
  // For example, "4294967297" wraps to 1, and "-1" gives 0xFFFFFFFF, which is -1.
  const bool negative = SkipSpaceAndSign(text);
  std::uint32_t value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) value = value * 10u + static_cast<std::uint32_t>(*text - '0');
  if (negative) value = 0u - value;
  return static_cast<std::int32_t>(value);
}

namespace {

// The digits of a number, saturated at the largest 64-bit value.
std::uint64_t DigitsSaturated(const char* text) {
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    const auto digit = static_cast<std::uint64_t>(*text - '0');
    // Tested before multiplying, because value * 10 + digit exceeds kMax exactly when value >
    // (kMax - digit) / 10.
    if (value > (kMax - digit) / 10) return kMax;
    value = value * 10 + digit;
  }
  return value;
}

}  // namespace

// As strtoull: a value too large gives the largest; a '-' negates.
std::uint64_t ParseUint64(const char* text) {
  const bool negative = SkipSpaceAndSign(text);
  const std::uint64_t value = DigitsSaturated(text);
  // A saturated value is returned even after '-'. Otherwise, "-5" gives 2^64 - 5.
  if (value == std::numeric_limits<std::uint64_t>::max()) return value;
  return negative ? 0 - value : value;
}

// As a 32-bit strtoul.
std::uint32_t ParseUint32(const char* text) {
  const bool negative = SkipSpaceAndSign(text);
  const std::uint64_t magnitude = DigitsSaturated(text);
  // A magnitude above 32 bits gives the largest value even when negative, while "-1" gives
  // 4294967295.
  if (magnitude > std::numeric_limits<std::uint32_t>::max()) return std::numeric_limits<std::uint32_t>::max();
  const auto value = static_cast<std::uint32_t>(magnitude);
  return negative ? 0u - value : value;
}

float ParseFloat(const char* text) {
  const bool negative = SkipSpaceAndSign(text);
  // from_chars stops at the first character that is not part of the number, so trailing text is
  // ignored.
  const char* end = text;
  while (*end != 0) ++end;
  double value = 0;
  auto [stop, error] = std::from_chars(text, end, value, std::chars_format::general);
  if (error == std::errc::result_out_of_range) {
    // Too small underflows to 0, too large overflows to infinity.
    std::string_view number(text, static_cast<std::size_t>(stop - text));
    std::size_t e = number.find_first_of("eE");
    // "1e-999" becomes 0 and "1e999" becomes infinity.
    value = e != std::string_view::npos && e + 1 < number.size() && number[e + 1] == '-'
                ? 0.0
                : std::numeric_limits<double>::infinity();
  } else if (error != std::errc()) {
    // No number at all, as in "abc", gives 0.
    value = 0;
  }
  if (negative) value = -value;
  if (std::isnan(value)) return static_cast<float>(value);
  // Finite doubles beyond the float range become signed infinity; for example, 1e39 gives
  // infinity.
  if (value > FLT_MAX) return std::numeric_limits<float>::infinity();
  if (value < -FLT_MAX) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(value);
}

// Fixed notation with two decimals, so 3.5f gives "3.50". A conversion error gives "0.00".
std::string FormatSpeed(float value) {
  char text[64];
  auto [end, error] =
      std::to_chars(std::begin(text), std::end(text), static_cast<double>(value), std::chars_format::fixed, 2);
  if (error != std::errc()) return "0.00";
  return std::string(text, end);
}

// The index is built only when more than kScannedLookups lookups are expected; otherwise every
// call uses TinyXML's own scans.
ChildElementIndex::ChildElementIndex(TiXmlElement& list, std::size_t expected_lookups)
    : list_(list), indexed_(expected_lookups > kScannedLookups) {
  if (!indexed_) return;
  std::size_t children = 0;
  // The children are counted first so that chains_ is reserved once.
  for (TiXmlElement* e = list_.FirstChildElement(); e != nullptr; e = e->NextSiblingElement()) ++children;
  chains_.reserve(children);
  // Children are registered in document order, so each chain's first entry is the earliest child
  // of that name, the same element FirstChildElement returns.
  for (TiXmlElement* e = list_.FirstChildElement(); e != nullptr; e = e->NextSiblingElement()) Appended(e);
}

TiXmlElement* ChildElementIndex::First(const std::string& name) {
  if (!indexed_) return list_.FirstChildElement(name);
  auto found = chains_.find(name);
  return found == chains_.end() ? nullptr : found->second.first;
}

void ChildElementIndex::Appended(TiXmlElement* element) {
  if (!indexed_) return;
  // A new name starts a chain with first = last = element. A repeated name links the old last
  // entry to `element` through next_same_. For children a, b, a, the chain for a is {a1, a2} and
  // next_same_[a1] = a2.
  auto [chain, inserted] = chains_.try_emplace(element->ValueStr(), Chain{element, element});
  if (!inserted) {
    next_same_[chain->second.last] = element;
    chain->second.last = element;
  }
}

// In indexed mode, `element` must be the first child of its name, as First returns it, and its
// name must be in chains_. The chain then moves on to the next element of that name.
void ChildElementIndex::RemoveFirst(TiXmlElement* element) {
  if (indexed_) {
    // The key views the element's own name: re-key before it is destroyed.
    auto chain = chains_.find(element->ValueStr());
    Chain rest = chain->second;
    chains_.erase(chain);
    auto next = next_same_.find(element);
    // With no successor, the name's only remaining element goes, and the name leaves the index.
    if (next != next_same_.end()) {
      rest.first = next->second;
      next_same_.erase(next);
      chains_.emplace(rest.first->ValueStr(), rest);
    }
  }
  // Runs in both modes, and only after the index no longer refers to the element.
  list_.RemoveChild(element);
}

}  // namespace kiv::downloads
