// Whole-file reading on top of the platform's InputFile.
#ifndef KIV_PLATFORM_WHOLE_FILE_H
#define KIV_PLATFORM_WHOLE_FILE_H

#include <optional>
#include <string>

#include "platform/platform.h"

namespace kiv::platform {

// The file's bytes, or nothing when it does not open, cannot be held in
// memory, or gives fewer bytes than its size.
std::optional<std::string> ReadWholeFile(const WChar* path, Sharing sharing);

}  // namespace kiv::platform

#endif
