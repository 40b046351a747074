// The private-profile (INI file) operations and the executable's own name.
// On Windows the system's private-profile functions do the work; on POSIX
// the INI keeper (ini_keeper.h) follows the same rules. Every operation reads
// or writes the whole file; nothing is kept open between calls. (The names
// differ from the win.ini functions, which <windows.h> defines as macros.)
#ifndef KIV_PLATFORM_PROFILE_H
#define KIV_PLATFORM_PROFILE_H

#include <cstddef>

#include "platform/wide.h"

namespace kiv::platform {

// Copies the value of `key` in `section` of the INI file `path` into
// `buffer` (at most size - 1 units and a terminator; a value that starts and
// ends with the same quote loses both). A missing file, section or key, or a
// line without '=', gives `fallback` instead (null is the empty text). A null
// section lists the section names, a null key the key names of the section,
// each name terminated and the list closed by a second terminator. Returns
// the number of units written before the terminator; 0 and nothing written
// when `buffer` is null or `size` is 0. An empty `path` reads as a missing
// file.
std::size_t ReadProfileString(const WChar* section, const WChar* key, const WChar* fallback, WChar* buffer,
                              std::size_t size, const WChar* path);

// The value read as an integer: leading white space, an optional sign, then
// decimal digits up to the first other character, wrapping modulo 2^32. A
// missing or empty value gives `fallback`; a value without digits gives 0.
int ReadProfileInt(const WChar* section, const WChar* key, int fallback, const WChar* path);

// Sets `key` of `section` to `value`, creating the file, the section (at the
// end of the file) or the key (at the end of its section) as needed. A null
// value removes the key, a null key removes the whole section. Returns false
// when the file could not be written or is there but cannot be read (what
// could be read would replace the whole file), and for a null section or an
// empty `path`.
bool WriteProfileValue(const WChar* section, const WChar* key, const WChar* value, const WChar* path);

// Removes the file; false when it was not there or could not be removed.
bool RemoveFile(const WChar* path);

// Full file name of the process's executable, as the system reports it into
// `capacity` units (terminator included); empty when it cannot say or when
// the name does not fit.
WString ExecutableFileName(std::size_t capacity);

}  // namespace kiv::platform

#endif
