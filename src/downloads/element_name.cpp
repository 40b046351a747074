#include "downloads/element_name.h"

namespace kiv::downloads {

namespace {

bool IsAsciiLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// TinyXML takes every byte from 0x7F up as a letter; 0x7F is a control
// character and stays out.
bool IsMultiByteUnit(unsigned char c) { return c >= 0x80; }

bool StartsName(unsigned char c) { return IsAsciiLetter(c) || c == '_' || IsMultiByteUnit(c); }

bool ContinuesName(unsigned char c) {
  return StartsName(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == ':';
}

}  // namespace

bool IsWritableElementName(std::string_view name) {
  if (name.empty() || !StartsName(static_cast<unsigned char>(name.front()))) return false;
  for (char c : name) {
    if (!ContinuesName(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

}  // namespace kiv::downloads
