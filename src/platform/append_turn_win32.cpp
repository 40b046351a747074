#include "platform/append_turn_win32.h"

#include <windows.h>

#include <cstdint>
#include <vector>

namespace kiv::platform {

namespace {

// Long enough for any append of a log line, short enough for a host's
// thread to go on when a writer holding the turn is stopped.
constexpr DWORD kWaitMilliseconds = 5000;

std::wstring FullPath(const WChar* path) {
  std::vector<wchar_t> full(MAX_PATH);
  DWORD length = GetFullPathNameW(path, static_cast<DWORD>(full.size()), full.data(), nullptr);
  if (length >= full.size()) {
    full.resize(length);
    length = GetFullPathNameW(path, static_cast<DWORD>(full.size()), full.data(), nullptr);
  }
  if (length == 0 || length >= full.size()) return std::wstring();
  return std::wstring(full.data(), length);
}

}  // namespace

std::wstring AppendTurnName(const WChar* path) {
  std::wstring full = FullPath(path);
  if (full.empty()) return full;
  // The file system compares names without case: so do the turns. The
  // invariant locale's upper case is the same for every user.
  std::vector<wchar_t> upper(full.size());
  const int length = LCMapStringW(LOCALE_INVARIANT, LCMAP_UPPERCASE, full.data(), static_cast<int>(full.size()),
                                  upper.data(), static_cast<int>(upper.size()));
  if (length == static_cast<int>(full.size())) full.assign(upper.data(), upper.size());
  // FNV-1a over the UTF-16 units.
  std::uint64_t hash = 14695981039346656037ull;
  for (wchar_t unit : full) {
    hash ^= static_cast<std::uint16_t>(unit);
    hash *= 1099511628211ull;
  }
  std::wstring name = L"Local\\KivUtils.Append.";
  for (int shift = 60; shift >= 0; shift -= 4) name.push_back(L"0123456789ABCDEF"[(hash >> shift) & 0xF]);
  return name;
}

AppendTurn::AppendTurn(const WChar* path) {
  const std::wstring name = AppendTurnName(path);
  if (name.empty()) return;
  mutex_ = CreateMutexW(nullptr, FALSE, name.c_str());
  if (mutex_ == nullptr) return;
  // An abandoned turn (its holder ended while appending) is ours now.
  const DWORD waited = WaitForSingleObject(mutex_, kWaitMilliseconds);
  held_ = waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
}

AppendTurn::~AppendTurn() {
  if (held_) ReleaseMutex(mutex_);
  if (mutex_ != nullptr) CloseHandle(mutex_);
}

}  // namespace kiv::platform
