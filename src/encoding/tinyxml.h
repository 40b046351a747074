// The one way the library includes TinyXML: its class layouts depend on
// TIXML_USE_STL, which every user must see defined.
#ifndef KIV_ENCODING_TINYXML_H
#define KIV_ENCODING_TINYXML_H

#ifndef TIXML_USE_STL
#define TIXML_USE_STL
#endif
#include <tinyxml.h>

// TinyXML's numeric attribute functions read and write numbers with the C
// runtime's atoi, atof and sscanf ("%lf"), which follow the process's
// locale (on Windows the host's: a decimal comma, white space beyond ASCII):
// the library reads and writes its numbers itself, and these stay unused
// (as do the overloads of Attribute that convert to an int or a double).
#pragma GCC poison IntValue DoubleValue QueryIntValue QueryDoubleValue SetDoubleValue
#pragma GCC poison QueryIntAttribute QueryUnsignedAttribute QueryBoolAttribute QueryDoubleAttribute
#pragma GCC poison QueryFloatAttribute QueryValueAttribute SetDoubleAttribute

#endif
