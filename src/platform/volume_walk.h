// The walk from a Windows path up to its volume's root, for the questions
// that only an existing folder can answer (the free space of a volume).
#ifndef KIV_PLATFORM_VOLUME_WALK_H
#define KIV_PLATFORM_VOLUME_WALK_H

#include <optional>

#include "platform/wide.h"

namespace kiv::platform {

// The root of a Windows path: "C:\" (3 units), "C:" (2), "\" (1),
// "\\server\share\" and "\\?\UNC\server\share\" up to and including the
// separator after the share, "\\?\C:\" (7); none (0) for a relative path.
// Both "\" and "/" separate. A share named without its separator at the end
// of the path ("\\server\share") is a whole root that lacks it.
struct WindowsRoot {
  std::size_t length;
  bool lacks_separator;
};
WindowsRoot RootOf(WStringView path);

// The folder that contains `path`, by the text alone: its last component and
// the separators around it dropped, never going above the root. A root comes
// back with its separator ("\\server\share" gives "\\server\share\", which is
// what GetDiskFreeSpaceExW wants); a relative path ends at "" (the current
// folder). Empty when `path` is a root or "" already: there is nothing above.
std::optional<WString> FolderAbove(WStringView path);

}  // namespace kiv::platform

#endif
