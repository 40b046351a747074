/*
 * Search helpers over TinyXML trees that look only at element nodes. They match names and
 * attribute values either byte for byte or after folding ASCII letters, so results do not depend
 * on the process locale. Most lookups scan the given element and its following siblings and stop
 * at the first match. The two Named helpers test a single neighbour and give up otherwise.
 * ReadInteger and VersionIsOne turn attribute text into numbers with no locale-dependent C runtime
 * parsing.
 */
#include "common/xml_search.h"

#include <charconv>
#include <limits>
#include <string>

#include "common/c_locale_ctype.h"

namespace kiv::xml {

namespace {

// Only A to Z change, so bytes 0x80 and above compare unfolded whatever the host's code page.
char FoldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// A null pointer becomes an empty view, so callers never build a view from null.
std::string_view ValueOf(const TiXmlAttribute* attribute) {
  const char* value = attribute->Value();
  return value == nullptr ? std::string_view() : std::string_view(value);
}

std::string_view NameOf(const TiXmlAttribute* attribute) {
  const char* name = attribute->Name();
  return name == nullptr ? std::string_view() : std::string_view(name);
}

using ctype::IsSpace;

}  // namespace

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  }
  return true;
}

bool NameIs(const TiXmlElement* element, std::string_view name) {
  return element != nullptr && EqualsIgnoringAsciiCase(element->ValueStr(), name);
}

const TiXmlElement* NamedFirstChild(const TiXmlNode* parent, std::string_view name) {
  if (parent == nullptr) return nullptr;
  const TiXmlElement* child = parent->FirstChildElement();
  return NameIs(child, name) ? child : nullptr;
}

const TiXmlElement* NamedNextSibling(const TiXmlElement* element, std::string_view name) {
  if (element == nullptr) return nullptr;
  const TiXmlElement* next = element->NextSiblingElement();
  return NameIs(next, name) ? next : nullptr;
}

// Unlike the Named helpers, this one skips siblings that do not match and compares
// case-sensitively: "Item" does not match "item".
const TiXmlElement* FollowingSiblingNamedExactly(const TiXmlElement* element, std::string_view name) {
  for (const TiXmlElement* e = element ? element->NextSiblingElement() : nullptr; e; e = e->NextSiblingElement()) {
    if (e->ValueStr() == name) return e;
  }
  return nullptr;
}

const TiXmlElement* FindElementByAttribute(const TiXmlElement* start, std::string_view attribute,
                                           std::string_view value) {
  for (const TiXmlElement* e = start; e; e = e->NextSiblingElement()) {
    for (const TiXmlAttribute* a = e->FirstAttribute(); a; a = a->Next()) {
      if (EqualsIgnoringAsciiCase(NameOf(a), attribute) && EqualsIgnoringAsciiCase(ValueOf(a), value)) return e;
    }
  }
  return nullptr;
}

std::optional<std::string_view> AttributeText(const TiXmlElement* element, std::string_view name) {
  for (const TiXmlElement* e = element; e; e = e->NextSiblingElement()) {
    for (const TiXmlAttribute* a = e->FirstAttribute(); a; a = a->Next()) {
      if (EqualsIgnoringAsciiCase(NameOf(a), name)) return ValueOf(a);
    }
  }
  return std::nullopt;
}

// Example: siblings (scoresMin=10, scoresMax=20) then (scoresMax=30). Score 25 fails the first and
// matches the second with the minimum still 10. Score 5 matches neither. A scoresMax met before
// any scoresMin, even within one element, uses the minimum carried so far.
const TiXmlElement* SelectByScoreRange(const TiXmlElement* start, std::int32_t score) {
  if (score < 0) return nullptr;
  std::int32_t minimum = 0;
  for (const TiXmlElement* e = start; e; e = e->NextSiblingElement()) {
    for (const TiXmlAttribute* a = e->FirstAttribute(); a; a = a->Next()) {
      if (EqualsIgnoringAsciiCase(NameOf(a), "scoresMin")) {
        minimum = ReadInteger(ValueOf(a));
      } else if (EqualsIgnoringAsciiCase(NameOf(a), "scoresMax")) {
        if (minimum <= score && score <= ReadInteger(ValueOf(a))) return e;
      }
    }
  }
  return nullptr;
}

std::optional<std::string_view> ElementText(const TiXmlElement* start, std::string_view name) {
  for (const TiXmlElement* e = start; e; e = e->NextSiblingElement()) {
    if (!NameIs(e, name)) continue;
    const TiXmlNode* first = e->FirstChild();
    if (first == nullptr || first->ToText() == nullptr) return std::nullopt;
    return std::string_view(first->ValueStr());
  }
  return std::nullopt;
}

std::int32_t ReadInteger(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && IsSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::int64_t value = 0;
  // The negative limit is 2147483648 so that -2147483648 reads exactly. Clamping after each digit
  // keeps the 64-bit value from overflowing: "99999999999" gives 2147483647.
  const std::int64_t limit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + (negative ? 1 : 0);
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > limit) value = limit;
  }
  return static_cast<std::int32_t>(negative ? -value : value);
}

bool VersionIsOne(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && IsSpace(text[i])) ++i;
  // from_chars takes no leading '+', so it is skipped here. Parsing stops at the first other
  // character, so "+1.0" and "1.0x" both count as 1.
  if (i < text.size() && text[i] == '+') ++i;
  double value = 0;
  auto result = std::from_chars(text.data() + i, text.data() + text.size(), value, std::chars_format::general);
  return result.ec == std::errc() && value == 1.0;
}

}  // namespace kiv::xml
