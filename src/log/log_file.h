// The log file "KivLogcat.txt" beside the library: one line a call, the
// local time of day before the host's message, the file opened and closed
// each time.
#ifndef KIV_LOG_LOG_FILE_H
#define KIV_LOG_LOG_FILE_H

#include <cstddef>
#include <string>

#include "platform/platform.h"
#include "platform/wide.h"

namespace kiv::log {

// The message buffer, terminator included: a longer message is cut to one
// unit less.
constexpr std::size_t kMessageCapacity = 40960;

// The bytes of one line: "HH:MM:SS - message" and a line end, in the ANSI
// code page (a character without an 8-bit form becomes its default
// character), every line feed written as the system's text files end lines.
std::string LogLineBytes(const platform::TimeOfDay& time, WStringView message);

// Appends the line for `message`, stamped with the current local time, to
// the file `path`.
platform::AppendResult AppendLogLine(const WChar* path, WStringView message);

}  // namespace kiv::log

#endif
