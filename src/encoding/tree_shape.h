// The shape of a tree TinyXML has built, walked without recursion, so that
// it can be measured whatever its depth.
#ifndef KIV_ENCODING_TREE_SHAPE_H
#define KIV_ENCODING_TREE_SHAPE_H

#include "encoding/tinyxml.h"
#include "encoding/xml_shape.h"

namespace kiv::encoding {

XmlShape MeasureTreeShape(const TiXmlNode& root);

}  // namespace kiv::encoding

#endif
