// Which keys can be written as an item element's name.
#ifndef KIV_DOWNLOADS_ELEMENT_NAME_H
#define KIV_DOWNLOADS_ELEMENT_NAME_H

#include <string_view>

namespace kiv::downloads {

// True when TinyXML reads `<name .../>` back with exactly this name: a first
// byte that is an ASCII letter, '_' or a byte of a multi-byte character
// (0x80 and above), then letters, digits, '_', '-', '.', ':' or such bytes.
// TinyXML writes any name without checking it, and a name outside this set
// makes a file that no longer parses.
bool IsWritableElementName(std::string_view name);

}  // namespace kiv::downloads

#endif
