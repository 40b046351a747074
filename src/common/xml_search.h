// The search rules the lookups share over TinyXML documents. Only element
// nodes count as children and siblings; names and values are compared
// exactly or after folding ASCII letters, as each rule says.
#ifndef KIV_COMMON_XML_SEARCH_H
#define KIV_COMMON_XML_SEARCH_H

#include <cstdint>
#include <optional>
#include <string_view>

#include "encoding/tinyxml.h"

namespace kiv::xml {

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b);

// The element's name compared after folding ASCII letters.
bool NameIs(const TiXmlElement* element, std::string_view name);

// The first child element, accepted only if named so (no later child is tried).
const TiXmlElement* NamedFirstChild(const TiXmlNode* parent, std::string_view name);

// The next sibling element, accepted only if named so.
const TiXmlElement* NamedNextSibling(const TiXmlElement* element, std::string_view name);

// The first following sibling element named exactly so.
const TiXmlElement* FollowingSiblingNamedExactly(const TiXmlElement* element, std::string_view name);

// From `start` through its following siblings: the first element with an
// attribute `attribute` whose value equals `value`, both ignoring ASCII case.
const TiXmlElement* FindElementByAttribute(const TiXmlElement* start, std::string_view attribute,
                                           std::string_view value);

// The value of the element's first attribute named so (ignoring ASCII case);
// when it has none, the first such attribute of its following siblings.
std::optional<std::string_view> AttributeText(const TiXmlElement* element, std::string_view name);

// From `start` through its following siblings, the first element whose
// "scoresMax" holds `score` above a minimum carried through the whole search:
// every "scoresMin" met, in document order, replaces it; it starts at 0. A
// negative score selects nothing.
const TiXmlElement* SelectByScoreRange(const TiXmlElement* start, std::int32_t score);

// From `start` through its following siblings, the first element named so
// (ignoring ASCII case): its text when its first child node is text, else
// nothing (no later element of that name is tried).
std::optional<std::string_view> ElementText(const TiXmlElement* start, std::string_view name);

// A decimal integer from the start of the text: leading white space and a
// sign, then digits up to the first other character; no digits give 0.
// Values beyond 32 bits are held at the nearest limit.
std::int32_t ReadInteger(std::string_view text);

// A "version" value read as a decimal number from the start of the text
// equals exactly 1 (1, 1.0 and 1.00 do; 1.01 and 2 do not).
bool VersionIsOne(std::string_view text);

}  // namespace kiv::xml

#endif
