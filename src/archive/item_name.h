// Item names: decoding, sanitising and the names that are never extracted.
#ifndef KIV_ARCHIVE_ITEM_NAME_H
#define KIV_ARCHIVE_ITEM_NAME_H

#include <string_view>

#include "platform/wide.h"

namespace kiv::archive {

inline bool IsPathSeparator(WChar unit) { return unit == '\\' || unit == '/'; }

// A path that names a file: it does not end with a separator (nor is empty).
inline bool HasFileName(WStringView path) { return !path.empty() && !IsPathSeparator(path.back()); }

// A path that does not hang from the current directory: one that starts
// with a separator, or with a drive letter's colon.
inline bool IsAbsolutePath(const WChar* path) { return IsPathSeparator(path[0]) || (path[0] != 0 && path[1] == ':'); }

// The stored name bytes as UTF-8, whatever the entry's flags say; ill-formed
// bytes become U+FFFD. The name ends at its first NUL byte.
WString DecodeItemName(std::string_view bytes);

// Drops drive prefixes, leading separators and every part up to a "..".
// segment, repeating until none applies: "C:\a\..\b" becomes "b",
// "/x/y" "x/y", "a/../../z" "z".
WString SanitizeItemName(WString name);

// A sanitised name that must still not be extracted: a ".." component (also
// as Windows reads it, with trailing dots and spaces dropped), a ':', or a
// component that Windows opens as a device (CON, NUL.txt, com1...).
bool IsRefusedItemName(WStringView name);

}  // namespace kiv::archive

#endif
