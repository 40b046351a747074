// Private-profile operations on Windows: the system's own functions.
#include <windows.h>

#include <algorithm>

#include "platform/profile.h"

namespace kiv::platform {

namespace {

// An empty file name would make the system fall back to a file of its own
// choosing (in the Windows directory): it stands for no file instead.
std::size_t CopyFallback(const WChar* fallback, WChar* buffer, std::size_t size) {
  const std::size_t length = std::min(WideLength(fallback), size - 1);
  std::copy_n(fallback == nullptr ? L"" : fallback, length, buffer);
  buffer[length] = 0;
  return length;
}

DWORD ClampSize(std::size_t size) { return size > 0x7FFFFFFFu ? 0x7FFFFFFFu : static_cast<DWORD>(size); }

}  // namespace

std::size_t ReadProfileString(const WChar* section, const WChar* key, const WChar* fallback, WChar* buffer,
                              std::size_t size, const WChar* path) {
  if (buffer == nullptr || size == 0) return 0;
  if (IsNullOrEmpty(path)) return CopyFallback(fallback, buffer, size);
  return GetPrivateProfileStringW(section, key, fallback, buffer, ClampSize(size), path);
}

int ReadProfileInt(const WChar* section, const WChar* key, int fallback, const WChar* path) {
  if (IsNullOrEmpty(path)) return fallback;
  return static_cast<int>(GetPrivateProfileIntW(section, key, fallback, path));
}

bool WriteProfileValue(const WChar* section, const WChar* key, const WChar* value, const WChar* path) {
  // A null section would flush the system's cache of win.ini instead.
  if (section == nullptr || IsNullOrEmpty(path)) return false;
  return WritePrivateProfileStringW(section, key, value, path) != FALSE;
}

bool RemoveFile(const WChar* path) { return !IsNullOrEmpty(path) && DeleteFileW(path) != FALSE; }

WString ExecutableFileName(std::size_t capacity) {
  if (capacity == 0) return WString();
  WString name(capacity, L'\0');
  const DWORD length = GetModuleFileNameW(nullptr, name.data(), ClampSize(capacity));
  // A name that filled the buffer was cut: its directory would be another.
  if (length == 0 || length >= capacity) return WString();
  name.resize(length);
  return name;
}

}  // namespace kiv::platform
