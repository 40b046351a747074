/*
 * Measures the deepest element nesting and the largest attribute count of a tree TinyXML has
 * already built. It walks element children only, in document order, keeping a depth counter
 * instead of recursing. Text, comments and other non-element nodes never count.
 */
#include "encoding/tree_shape.h"

#include <algorithm>

namespace kiv::encoding {

XmlShape MeasureTreeShape(const TiXmlNode& root) {
  XmlShape shape;
  std::size_t depth = 0;  // of `element` below `root`
  const TiXmlElement* element = root.FirstChildElement();
  // A root with no child elements leaves both measures at zero.
  if (element != nullptr) depth = 1;
  while (element != nullptr) {
    shape.depth = std::max(shape.depth, depth);
    std::size_t attributes = 0;
    for (const TiXmlAttribute* a = element->FirstAttribute(); a != nullptr; a = a->Next()) ++attributes;
    shape.attributes = std::max(shape.attributes, attributes);
    // Down first, then along, then up until a level has a next element.
    if (const TiXmlElement* child = element->FirstChildElement()) {
      element = child;
      ++depth;
      continue;
    }
    // Climbs while the current level is finished. For example, the last child at depth 3 whose
    // parent is also a last child climbs twice, to depth 1, then moves to that ancestor's next
    // sibling.
    while (element != nullptr && element->NextSiblingElement() == nullptr) {
      const TiXmlNode* parent = element->Parent();
      // Reaching the root ends the walk. Any other parent of an element is itself an element.
      element = parent == &root ? nullptr : parent->ToElement();
      --depth;
    }
    if (element != nullptr) element = element->NextSiblingElement();
  }
  return shape;
}

}  // namespace kiv::encoding
