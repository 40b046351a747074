// Forced into TinyXML's own sources (-include, see cmake/third_party.cmake):
// TinyXML classifies and folds bytes with <ctype.h>'s isspace, isalpha,
// isalnum and tolower, which follow the C runtime's locale, one per process
// on Windows and set by whatever module of the host calls setlocale. Under
// ".1252" isspace(0xA0) is true, so a list file the nesting bound reads as
// one flat error would nest without end inside TinyXML; under a Turkish
// locale tolower('I') is not 'i', so "ENCODING=" in a declaration no longer
// names the encoding and the parser changes mode. Mapped here to the "C"
// locale's rules, TinyXML parses as MeasureXmlShape (encoding/xml_shape.cpp)
// measures, in every host.
//
// TinyXML's other C runtime calls cannot change what the library reads or
// writes: sprintf of "&#x%02X;" and "%d" (integers; the C runtime groups no
// digits), and atoi, atof and sscanf ("%d", "%lf") behind its numeric
// attribute functions, which the library never calls (encoding/tinyxml.h
// keeps them from being called).
#ifndef KIV_COMMON_TINYXML_C_LOCALE_H
#define KIV_COMMON_TINYXML_C_LOCALE_H

// Every header TinyXML includes comes first, with the real declarations (and
// libstdc++'s <cctype>, which #undefs these names): the names are redefined
// after them, for TinyXML's own code alone.
#include <assert.h>
#include <ctype.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <cctype>
#include <iostream>
#include <sstream>
#include <string>

#include "c_locale_ctype.h"

#define isspace ::kiv::ctype::IsSpace
#define isalpha ::kiv::ctype::IsAlpha
#define isalnum ::kiv::ctype::IsAlnum
#define isdigit ::kiv::ctype::IsDigit
#define isxdigit ::kiv::ctype::IsXDigit
#define isupper ::kiv::ctype::IsUpper
#define islower ::kiv::ctype::IsLower
#define tolower ::kiv::ctype::ToLower
#define toupper ::kiv::ctype::ToUpper

#endif
