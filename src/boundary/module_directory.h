// The directory of the library's own file, set once when the library is
// loaded, and the names of the data files that lie in it.
#ifndef KIV_BOUNDARY_MODULE_DIRECTORY_H
#define KIV_BOUNDARY_MODULE_DIRECTORY_H

#include <array>
#include <cstddef>
#include <optional>

#include "platform/wide.h"

namespace kiv::boundary {

// The Windows path limit (MAX_PATH), terminator included.
constexpr std::size_t kMaxPath = 260;

using PathBuffer = std::array<WChar, kMaxPath>;

// The module directory without a trailing separator; empty until the library
// is loaded, and when the system could not name the module.
const WChar* ModuleDirectory();

// Called once at load with the module's full file name: keeps everything
// before its last separator. A name with no separator is kept whole; a name
// that does not fit leaves the directory empty.
void StoreModuleDirectory(WStringView moduleFileName);

// "<directory>\<fileName>" in a zero-filled buffer of kMaxPath units, or
// nothing when that would not fit: a cut name would name another file.
std::optional<PathBuffer> JoinPath(WStringView directory, WStringView fileName);

// JoinPath with the module directory.
std::optional<PathBuffer> DataFilePath(WStringView fileName);

}  // namespace kiv::boundary

#endif
