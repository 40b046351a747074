/*
 * Builds one log line, made of a stamp, the message in the ANSI code page and the system's line
 * end, and appends it to a file in one call.
 */
#include "log/log_file.h"

#include <cstdio>

namespace kiv::log {

std::string LogLineBytes(const platform::TimeOfDay& time, WStringView message) {
  char stamp[16];
  // Each field is taken modulo 100 so it stays two digits, so the stamp is always 11 characters
  // and fits the 16-byte buffer.
  std::snprintf(stamp, sizeof stamp, "%02u:%02u:%02u - ", time.hour % 100, time.minute % 100, time.second % 100);
  const std::string text = stamp + platform::WideToAnsi(message, platform::CodePage::kSystemAnsi) + "\n";
  const std::string_view lineEnd = platform::TextLineEnd();
  std::string bytes;
  bytes.reserve(text.size() + text.size() / 8);
  for (char c : text) {
    if (c == '\n') {
      bytes.append(lineEnd);
    } else {
      bytes.push_back(c);
    }
  }
  return bytes;
}

platform::AppendResult AppendLogLine(const WChar* path, WStringView message) {
  return platform::AppendToFile(path, LogLineBytes(platform::LocalTimeOfDay(), message));
}

}  // namespace kiv::log
