// Paths for the fuzz targets that work on files: the library's wide form.
#ifndef KIV_FUZZ_FUZZ_PATHS_H
#define KIV_FUZZ_FUZZ_PATHS_H

#include <filesystem>
#include <string>

#include "KivUtils.h"

inline std::basic_string<KivWChar> Wide(const std::filesystem::path& path) {
#if defined(_WIN32)
  return path.wstring();
#else
  return path.u16string();
#endif
}

#endif
