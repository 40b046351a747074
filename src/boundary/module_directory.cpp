/*
 * Keeps the module's directory in one zero-filled buffer and builds data-file paths from it. Any
 * path that would not fit with its terminator is refused.
 */
#include "boundary/module_directory.h"

#include <algorithm>

#include "platform/platform.h"

namespace kiv::boundary {

namespace {

// Written only at load, under the loader's lock, before any export can run.
PathBuffer g_module_directory{};

}  // namespace

const WChar* ModuleDirectory() { return g_module_directory.data(); }

void StoreModuleDirectory(WStringView moduleFileName) {
  // Cleared first, so every early return leaves an empty, terminated string.
  g_module_directory.fill(0);
  if (moduleFileName.size() >= kMaxPath) return;
  auto last = std::find_if(moduleFileName.rbegin(), moduleFileName.rend(), platform::IsModulePathSeparator);
  std::size_t length = last == moduleFileName.rend() ? moduleFileName.size()
                                                     : static_cast<std::size_t>(moduleFileName.rend() - last) - 1;
  std::copy_n(moduleFileName.begin(), length, g_module_directory.begin());
}

std::optional<PathBuffer> JoinPath(WStringView directory, WStringView fileName) {
  // The check leaves room for the separator and terminator: 200 + 1 + 58 = 259 fits, while a
  // 59-unit name makes 260 and is refused.
  if (directory.size() + 1 + fileName.size() >= kMaxPath) return std::nullopt;
  PathBuffer path{};
  auto end = std::copy(directory.begin(), directory.end(), path.begin());
  *end++ = WChar('\\');
  std::copy(fileName.begin(), fileName.end(), end);
  return path;
}

std::optional<PathBuffer> DataFilePath(WStringView fileName) { return JoinPath(ModuleDirectory(), fileName); }

}  // namespace kiv::boundary
