// The temporary file that stands in for an existing file until its
// replacement is complete: "~kivXXXX.tmp" in the same folder, so that the
// rename stays on one volume. Twelve units, whatever the target's own name:
// a target near the 260-unit limit keeps the temporary path near it too.
#ifndef KIV_PLATFORM_TEMPORARY_NAME_H
#define KIV_PLATFORM_TEMPORARY_NAME_H

#include <cstddef>

#include "platform/wide.h"

namespace kiv::platform {

// Tries before giving up, each with the next number, when the names are
// taken (by other processes, or by files of those names).
constexpr int kTemporaryNameAttempts = 16;

// The temporary path beside `path` (which ends in a file name) for
// `number`; both '\' and '/' end its folder.
inline WString TemporaryPathBeside(WStringView path, unsigned number) {
  std::size_t folder_end = path.size();
  while (folder_end > 0 && path[folder_end - 1] != '\\' && path[folder_end - 1] != '/') --folder_end;
  WString temporary(path.substr(0, folder_end));
  temporary.append(KIV_WTEXT("~kiv"));
  for (int shift = 12; shift >= 0; shift -= 4) {
    temporary.push_back(static_cast<WChar>("0123456789abcdef"[(number >> shift) & 0xF]));
  }
  temporary.append(KIV_WTEXT(".tmp"));
  return temporary;
}

}  // namespace kiv::platform

#endif
