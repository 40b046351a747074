// Texts that cross into and out of the host's fixed-size record fields.
#ifndef KIV_BOUNDARY_HOST_TEXT_H
#define KIV_BOUNDARY_HOST_TEXT_H

#include <cstddef>

#include "platform/wide.h"

namespace kiv::boundary {

// Copies `text` into a field of `capacity` units, cut to capacity - 1 units
// (never between the two halves of a surrogate pair) and terminated. Nothing
// is written past the field.
inline void CopyToHostField(WChar* field, std::size_t capacity, WStringView text) {
  if (capacity == 0) return;
  std::size_t length = text.size() < capacity ? text.size() : capacity - 1;
  if (length < text.size() && length > 0 && text[length - 1] >= 0xD800 && text[length - 1] <= 0xDBFF) --length;
  text.copy(field, length);
  field[length] = 0;
}

template <std::size_t N>
void CopyToHostField(WChar (&field)[N], WStringView text) {
  CopyToHostField(field, N, text);
}

// A host's text in a field of N units, read up to its terminator or the end
// of the field, whichever comes first.
template <std::size_t N>
WStringView HostFieldText(const WChar (&field)[N]) {
  std::size_t length = 0;
  while (length < N && field[length] != 0) ++length;
  return WStringView(field, length);
}

}  // namespace kiv::boundary

#endif
