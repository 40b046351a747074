// Single values of the host's configuration file "KivConfig.ini", which lies
// beside the executable of the process (not beside the library).
#ifndef KIV_CONFIG_CONFIG_FILE_H
#define KIV_CONFIG_CONFIG_FILE_H

#include <array>
#include <cstddef>

#include "platform/wide.h"

namespace kiv::config {

// The Windows path limit (MAX_PATH), terminator included.
constexpr std::size_t kConfigPathUnits = 260;
// The executable's name is asked for with one unit less than the path holds.
constexpr std::size_t kExecutableNameUnits = 259;

// What a missing value reads as.
inline constexpr WChar kReadFail[] = KIV_WTEXT("ReadFail");
constexpr int kMissingInt = -65533;

using ConfigPath = std::array<WChar, kConfigPathUnits>;

// "<directory of the executable>\KivConfig.ini": the name cut at its last
// '\' or '/' (the separator dropped; a name without one is kept whole). An
// empty name, or a path that would not fit in kConfigPathUnits with its
// terminator, gives the empty path: a cut name would name another file.
ConfigPath ConfigPathFor(WStringView executableFileName);

// The configuration path, built on the first call (one build even when
// several threads make that call at once) and kept until the library is
// unloaded. Null when the executable's name is unknown or too long.
const WChar* ConfigFilePath();

// Reads the value with "ReadFail" as the default into `output` (at most
// size - 1 units and a terminator; `size` > 0). Returns whether a value
// other than "ReadFail" was found, whatever the size of `output`.
bool ReadConfigString(const WChar* path, const WChar* section, const WChar* key, WChar* output, std::size_t size);

// The value as an integer, kMissingInt when it is missing.
int ReadConfigInt(const WChar* path, const WChar* section, const WChar* key);

bool WriteConfigString(const WChar* path, const WChar* section, const WChar* key, const WChar* value);
// The value as "%d" text.
bool WriteConfigInt(const WChar* path, const WChar* section, const WChar* key, int value);

}  // namespace kiv::config

#endif
