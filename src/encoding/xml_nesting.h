// TinyXML parses, prints and destroys elements recursively, one level of the
// stack a level of nesting; a deep enough document overflows the host's
// stack. Texts nested deeper than this are refused before they are parsed.
#ifndef KIV_ENCODING_XML_NESTING_H
#define KIV_ENCODING_XML_NESTING_H

#include <cstddef>
#include <string_view>

namespace kiv::encoding {

// Far deeper than any data file the library reads or writes.
constexpr std::size_t kMaxXmlNesting = 256;

// The deepest element nesting TinyXML could reach parsing `text`, counted the
// way its parser tells markup apart. It may count more than TinyXML builds
// (for text TinyXML rejects), never less.
std::size_t XmlNestingDepth(std::string_view text, std::size_t stop_above = kMaxXmlNesting);

inline bool XmlNestingWithinBound(std::string_view text) { return XmlNestingDepth(text) <= kMaxXmlNesting; }

}  // namespace kiv::encoding

#endif
