// TinyXML parses, prints and destroys elements recursively, one level of the
// stack a level of nesting, so a deep enough document overflows the host's
// stack; and it checks each new attribute against all earlier ones on its
// element, so one element with very many attributes takes seconds to parse.
// A text is measured before it is parsed, and refused past these bounds.
//
// The measure walks the text exactly as TinyXML 2.6.2's parser does (its
// encoding detection, its UTF-8 stepping, entities, quoting, the points at
// which it stops), keeping positions only, iteratively: what it reports is
// what the tree TinyXML would build holds. The fuzz target xml_shape checks
// that claim against TinyXML itself on arbitrary bytes. TinyXML must parse
// the text from a buffer padded with zeros (ParseDocumentText does): in UTF-8
// mode it steps over a whole multi-byte character even where the text ends
// inside one.
#ifndef KIV_ENCODING_XML_SHAPE_H
#define KIV_ENCODING_XML_SHAPE_H

#include <cstddef>
#include <string_view>

namespace kiv::encoding {

// Far more than any data file or list file the library reads or writes.
constexpr std::size_t kMaxXmlNesting = 256;
constexpr std::size_t kMaxXmlAttributes = 1024;

struct XmlShape {
  std::size_t depth = 0;       // the deepest element nesting of the tree
  std::size_t attributes = 0;  // the most attributes any element of it has

  bool WithinBounds() const { return depth <= kMaxXmlNesting && attributes <= kMaxXmlAttributes; }
};

// The shape of the tree TinyXML builds from `text` (taken up to its first zero
// byte, as TinyXML takes it) when it parses it with the encoding left for it
// to detect. The walk stops as soon as the shape passes `stop_above` (by one).
XmlShape MeasureXmlShape(std::string_view text, XmlShape stop_above = {kMaxXmlNesting, kMaxXmlAttributes});

}  // namespace kiv::encoding

#endif
