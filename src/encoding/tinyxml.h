// The one way the library includes TinyXML: its class layouts depend on
// TIXML_USE_STL, which every user must see defined.
#ifndef KIV_ENCODING_TINYXML_H
#define KIV_ENCODING_TINYXML_H

#ifndef TIXML_USE_STL
#define TIXML_USE_STL
#endif
#include <tinyxml.h>

#endif
