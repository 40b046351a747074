/*
 * Places KivConfig.ini in the executable's directory and reads and writes its values through the
 * platform's profile calls. ConfigFilePath builds the path once and caches it, giving null when
 * the path cannot be built, and callers pass that path to each read and write. String reads pass a
 * marker as the default value so that a missing key can be told from a present one.
 */
#include "config/config_file.h"

#include <algorithm>
#include <string>

#include "platform/profile.h"

namespace kiv::config {

namespace {

constexpr WStringView kFileName = KIV_WTEXT("\\KivConfig.ini");
constexpr std::size_t kReadFailLength = sizeof kReadFail / sizeof kReadFail[0] - 1;

bool IsSeparator(WChar unit) { return unit == '\\' || unit == '/'; }

WString DecimalText(int value) {
  const std::string text = std::to_string(value);
  return WString(text.begin(), text.end());
}

}  // namespace

ConfigPath ConfigPathFor(WStringView executableFileName) {
  ConfigPath path{};
  if (executableFileName.empty()) return path;
  // Example: for "C:\app\kiv.exe" the last backslash is found and "C:\app" is kept. A name with no
  // separator is kept whole as the directory.
  auto last = std::find_if(executableFileName.rbegin(), executableFileName.rend(), IsSeparator);
  const WStringView directory =
      last == executableFileName.rend()
          ? executableFileName
          : executableFileName.substr(0, static_cast<std::size_t>(executableFileName.rend() - last) - 1);
  // The test is >= so that the zero-initialised array keeps at least one terminating zero after
  // the copied units.
  if (directory.size() + kFileName.size() >= kConfigPathUnits) return path;
  std::copy(kFileName.begin(), kFileName.end(), std::copy(directory.begin(), directory.end(), path.begin()));
  return path;
}

const WChar* ConfigFilePath() {
  // A static initialiser runs once, and callers that arrive meanwhile wait.
  // Should it throw (no memory), the next call tries again.
  static const ConfigPath path = ConfigPathFor(platform::ExecutableFileName(kExecutableNameUnits));
  return path[0] == 0 ? nullptr : path.data();
}

bool ReadConfigString(const WChar* path, const WChar* section, const WChar* key, WChar* output, std::size_t size) {
  platform::ReadProfileString(section, key, kReadFail, output, size, path);
  const WStringView got(output);
  if (got == WStringView(kReadFail)) return false;
  // A buffer shorter than the marker holds a cut marker or a cut value.
  if (size <= kReadFailLength && WStringView(kReadFail).substr(0, got.size()) == got) {
    WChar probe[kReadFailLength + 2];
    platform::ReadProfileString(section, key, kReadFail, probe, kReadFailLength + 2, path);
    return WStringView(probe) != WStringView(kReadFail);
  }
  return true;
}

int ReadConfigInt(const WChar* path, const WChar* section, const WChar* key) {
  return platform::ReadProfileInt(section, key, kMissingInt, path);
}

bool WriteConfigString(const WChar* path, const WChar* section, const WChar* key, const WChar* value) {
  return platform::WriteProfileValue(section, key, value, path);
}

bool WriteConfigInt(const WChar* path, const WChar* section, const WChar* key, int value) {
  return platform::WriteProfileValue(section, key, DecimalText(value).c_str(), path);
}

}  // namespace kiv::config
