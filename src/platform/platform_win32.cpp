// Windows implementation of the platform layer.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <string>

#include "platform/append_turn_win32.h"
#include "platform/platform.h"
#include "platform/volume_walk.h"

namespace kiv::platform {

namespace {

constexpr DWORD kMaxPath = MAX_PATH;

HANDLE AsHandle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

DWORD ShareMode(Sharing sharing) {
  return sharing == Sharing::kReaders ? FILE_SHARE_READ : FILE_SHARE_READ | FILE_SHARE_WRITE;
}

}  // namespace

std::optional<InputFile> InputFile::Open(const WChar* path, Sharing sharing) {
  if (IsNullOrEmpty(path)) return std::nullopt;
  HANDLE handle = CreateFileW(path, GENERIC_READ, ShareMode(sharing), nullptr, OPEN_EXISTING, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  return InputFile(reinterpret_cast<std::intptr_t>(handle));
}

bool FileHandle::Close() {
  const bool closed = AsHandle(value_) == INVALID_HANDLE_VALUE || CloseHandle(AsHandle(value_));
  value_ = kNone;
  return closed;
}

std::size_t InputFile::Read(void* buffer, std::size_t capacity) {
  DWORD wanted = capacity > 0x40000000u ? 0x40000000u : static_cast<DWORD>(capacity);
  DWORD got = 0;
  if (!ReadFile(AsHandle(handle_.value()), buffer, wanted, &got, nullptr)) return 0;
  return got;
}

std::size_t InputFile::ReadAt(std::uint64_t offset, void* buffer, std::size_t capacity) {
  DWORD wanted = capacity > 0x40000000u ? 0x40000000u : static_cast<DWORD>(capacity);
  OVERLAPPED at = {};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD got = 0;
  if (!ReadFile(AsHandle(handle_.value()), buffer, wanted, &got, &at)) return 0;
  return got;
}

std::optional<std::uint64_t> InputFile::Size() const {
  LARGE_INTEGER size;
  if (!GetFileSizeEx(AsHandle(handle_.value()), &size) || size.QuadPart < 0) return std::nullopt;
  return static_cast<std::uint64_t>(size.QuadPart);
}

WString CurrentDirectory() {
  DWORD size = GetCurrentDirectoryW(0, nullptr);
  if (size == 0) return WString();
  WString directory(size, L'\0');
  DWORD length = GetCurrentDirectoryW(size, directory.data());
  directory.resize(length < size ? length : 0);
  return directory;
}

bool CreateOneDirectory(const WChar* path) { return !IsNullOrEmpty(path) && CreateDirectoryW(path, nullptr); }

namespace {

FILETIME AsFileTime(std::uint64_t time) {
  FILETIME converted;
  converted.dwLowDateTime = static_cast<DWORD>(time);
  converted.dwHighDateTime = static_cast<DWORD>(time >> 32);
  return converted;
}

}  // namespace

std::optional<std::uint64_t> LocalFileTimeToUtc(std::uint64_t local) {
  const FILETIME local_time = AsFileTime(local);
  FILETIME utc;
  if (!LocalFileTimeToFileTime(&local_time, &utc)) return std::nullopt;
  return (static_cast<std::uint64_t>(utc.dwHighDateTime) << 32) | utc.dwLowDateTime;
}

std::optional<std::uint64_t> FreeSpaceAt(const WChar* path) {
  if (IsNullOrEmpty(path)) return std::nullopt;
  for (std::optional<WString> at = WString(path); at; at = FolderAbove(*at)) {
    ULARGE_INTEGER available;
    // No folder at all stands for the current one's volume.
    if (GetDiskFreeSpaceExW(at->empty() ? nullptr : at->c_str(), &available, nullptr, nullptr)) {
      return available.QuadPart;
    }
  }
  return std::nullopt;
}

namespace {

UINT WindowsCodePage(CodePage page) { return page == CodePage::kSystemAnsi ? CP_ACP : CP_THREAD_ACP; }

}  // namespace

std::string WideToAnsi(WStringView text, CodePage page) {
  if (text.empty()) return std::string();
  const int units = static_cast<int>(text.size());
  int size = WideCharToMultiByte(WindowsCodePage(page), 0, text.data(), units, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return std::string();
  std::string out(static_cast<std::size_t>(size), '\0');
  size = WideCharToMultiByte(WindowsCodePage(page), 0, text.data(), units, out.data(), size, nullptr, nullptr);
  out.resize(size > 0 ? static_cast<std::size_t>(size) : 0);
  return out;
}

WString AnsiToWide(std::string_view text, CodePage page) {
  if (text.empty()) return WString();
  const int bytes = static_cast<int>(text.size());
  int size = MultiByteToWideChar(WindowsCodePage(page), 0, text.data(), bytes, nullptr, 0);
  if (size <= 0) return WString();
  WString out(static_cast<std::size_t>(size), L'\0');
  size = MultiByteToWideChar(WindowsCodePage(page), 0, text.data(), bytes, out.data(), size);
  out.resize(size > 0 ? static_cast<std::size_t>(size) : 0);
  return out;
}

namespace {

// Scanners and indexers open a file just written for a few milliseconds,
// often without delete sharing: renaming over it fails meanwhile. The
// rename is tried again, with growing pauses, for about this long.
constexpr ULONGLONG kReplaceRetryMilliseconds = 1000;
constexpr DWORD kLongestRetryPause = 128;

// A short name, so that the path beside a long target stays short too and
// the name fits wherever the target's name fits. Unique in the process.
std::wstring TemporaryName() {
  static LONG counter = 0;
  return L"~kiv" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(InterlockedIncrement(&counter)) +
         L".tmp";
}

std::wstring FullPath(const wchar_t* path) {
  const DWORD size = GetFullPathNameW(path, 0, nullptr, nullptr);
  if (size == 0) return std::wstring();
  std::wstring full(size, L'\0');
  const DWORD length = GetFullPathNameW(path, size, full.data(), nullptr);
  full.resize(length < size ? length : 0);
  return full;
}

// The system takes a path of MAX_PATH units or more only in this form,
// which it uses as it stands: it must be full, with '\' only.
std::wstring LongPathForm(const std::wstring& full) {
  if (full.rfind(L"\\\\?\\", 0) == 0 || full.rfind(L"\\\\.\\", 0) == 0) return full;
  if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

bool WriteAllAndFlush(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD chunk = bytes.size() > 0x40000000u ? 0x40000000u : static_cast<DWORD>(bytes.size());
    DWORD written = 0;
    if (!WriteFile(file, bytes.data(), chunk, &written, nullptr) || written == 0) return false;
    bytes.remove_prefix(written);
  }
  return FlushFileBuffers(file) != 0;
}

// MoveFileExW with `flags`, tried again for a while when a scanner holds a file.
bool MoveTrying(const std::wstring& from, const std::wstring& to, DWORD flags) {
  // GetTickCount wraps after 49.7 days, but the unsigned difference of two
  // readings less than that apart is the time between them.
  const DWORD start = GetTickCount();
  DWORD pause = 1;
  for (;;) {
    if (MoveFileExW(from.c_str(), to.c_str(), flags)) return true;
    const DWORD error = GetLastError();
    const DWORD waited = GetTickCount() - start;
    if ((error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED) || waited >= kReplaceRetryMilliseconds) {
      return false;
    }
    Sleep(static_cast<DWORD>(std::min<ULONGLONG>(pause, kReplaceRetryMilliseconds - waited)));
    pause = std::min(pause * 2, kLongestRetryPause);
  }
}

bool MoveOver(const std::wstring& from, const std::wstring& to) {
  return MoveTrying(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
}

}  // namespace

bool ReplaceFileAtomically(const WChar* path, std::string_view bytes) {
  if (IsNullOrEmpty(path)) return false;
  std::wstring target = FullPath(path);
  if (target.empty()) return false;
  std::wstring temporary = target.substr(0, target.rfind(L'\\') + 1) + TemporaryName();
  if (temporary.size() >= kMaxPath || target.size() >= kMaxPath) {
    target = LongPathForm(target);
    temporary = LongPathForm(temporary);
  }
  const DWORD attributes = GetFileAttributesW(target.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) != 0) {
    return false;
  }
  // A hidden or system file stays so; the archive flag is the system's, set
  // on a file that changed.
  const DWORD kept =
      attributes == INVALID_FILE_ATTRIBUTES ? 0 : attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
  FileHandle file(reinterpret_cast<std::intptr_t>(CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                                              kept != 0 ? kept : FILE_ATTRIBUTE_NORMAL, nullptr)));
  if (AsHandle(file.value()) == INVALID_HANDLE_VALUE) return false;
  const bool complete = WriteAllAndFlush(AsHandle(file.value()), bytes);
  file.Close();
  if (complete && MoveOver(temporary, target)) return true;
  DeleteFileW(temporary.c_str());
  return false;
}

std::optional<OutputFile> OutputFile::Create(const WChar* path, std::uint32_t attributes,
                                             bool /*nothing_there*/) {
  if (IsNullOrEmpty(path)) return std::nullopt;
  DWORD flags =
      attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE);
  if (flags == 0) flags = FILE_ATTRIBUTE_NORMAL;
  // Whatever may throw (the copies of the paths) comes before a file is
  // made: from then on the OutputFile owns it, and removes it unless it is
  // committed.
  WString target = path;
  // Wine lets root replace a read-only file; Windows never does.
  const DWORD existing = GetFileAttributesW(path);
  if (existing != INVALID_FILE_ATTRIBUTES && (existing & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) != 0) {
    return std::nullopt;
  }
  // Even a new file is written under a temporary name: a process killed
  // meanwhile leaves no part of it under its own.
  const std::wstring full = FullPath(path);
  if (full.empty()) return std::nullopt;
  std::wstring temporary = full.substr(0, full.rfind(L'\\') + 1) + TemporaryName();
  if (temporary.size() >= kMaxPath) temporary = LongPathForm(temporary);
  HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, flags, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  return OutputFile(reinterpret_cast<std::intptr_t>(file), std::move(target), std::move(temporary),
                    existing != INVALID_FILE_ATTRIBUTES);
}

bool OutputFile::Write(const void* bytes, std::size_t size) {
  const char* next = static_cast<const char*>(bytes);
  while (size > 0) {
    DWORD wanted = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
    DWORD written = 0;
    if (!WriteFile(AsHandle(handle_.value()), next, wanted, &written, nullptr) || written == 0) return false;
    next += written;
    size -= written;
  }
  return true;
}

bool OutputFile::SetTimes(const FileTimes& times) {
  const FILETIME creation = AsFileTime(times.creation);
  const FILETIME access = AsFileTime(times.access);
  const FILETIME write = AsFileTime(times.write);
  return SetFileTime(AsHandle(handle_.value()), times.creation != 0 ? &creation : nullptr,
                     times.access != 0 ? &access : nullptr, times.write != 0 ? &write : nullptr);
}

bool OutputFile::Flush() { return pending_ && FlushFileBuffers(AsHandle(handle_.value())) != 0; }

OutputFile::Placing OutputFile::PlaceIfNew() {
  if (!pending_) return Placing::kFailed;
  if (replaces_) return Placing::kReplaces;
  if (handle_.Close() && MoveTrying(temporary_, path_, 0)) {
    pending_ = false;
    return Placing::kPlaced;
  }
  // A file made at the path since Create, by another program: left as it is.
  const DWORD error = GetLastError();
  Discard();
  return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS ? Placing::kRefused : Placing::kFailed;
}

// A volume is flushed whole only by an administrator: file by file.
std::optional<bool> OutputFile::FlushTogether(std::vector<OutputFile>& /*files*/) { return std::nullopt; }

// MOVEFILE_WRITE_THROUGH returned once the rename was on the disk.
void OutputFile::SyncFoldersOf(const std::vector<WString>& /*paths*/) {}

bool OutputFile::PutInPlace(const WString& from, const WString& to) { return MoveOver(from, to); }

void OutputFile::Remove(const WString& path) {
  // A read-only file is deleted only once it is writable.
  SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  DeleteFileW(path.c_str());
}

bool PathExists(const WChar* path) {
  if (IsNullOrEmpty(path)) return false;
  if (GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES) return true;
  const DWORD error = GetLastError();
  return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
}

// The look at each file's path stays: a file found only when it is renamed
// would be refused, also one an archive holds twice.
bool HoldsNothing(const WChar* /*path*/) { return false; }

bool IsLink(const WChar* path) {
  if (IsNullOrEmpty(path)) return false;
  const DWORD attributes = GetFileAttributesW(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

unsigned SystemTimeMilliseconds() {
  SYSTEMTIME now;
  GetSystemTime(&now);
  return now.wMilliseconds;
}

TimeOfDay LocalTimeOfDay() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  return TimeOfDay{now.wHour, now.wMinute, now.wSecond};
}

WString FormatWide(const WChar* format, std::va_list args, std::size_t capacity) {
  if (format == nullptr) return WString();
  // The runtime's own _vsnwprintf keeps Microsoft's meanings whatever mingw's
  // C99 stdio switch says. It leaves a cut text unterminated.
  std::wstring buffer(capacity + 1, L'\0');
  std::va_list copy;
  va_copy(copy, args);
  _vsnwprintf(buffer.data(), capacity, format, copy);
  va_end(copy);
  buffer[capacity] = L'\0';
  buffer.resize(wcslen(buffer.c_str()));
  return buffer;
}

AppendResult AppendToFile(const WChar* path, std::string_view bytes) {
  if (IsNullOrEmpty(path)) return AppendResult::kNotOpened;
  // The attribute is checked here because Wine running as root ignores it.
  const DWORD attributes = GetFileAttributesW(path);
  if (attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) != 0) {
    return AppendResult::kNotOpened;
  }
  HANDLE file = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return AppendResult::kNotOpened;
  const AppendTurn turn(path);
  bool written = true;
  while (!bytes.empty()) {
    DWORD chunk = bytes.size() > 0x40000000u ? 0x40000000u : static_cast<DWORD>(bytes.size());
    DWORD count = 0;
    if (!WriteFile(file, bytes.data(), chunk, &count, nullptr) || count == 0) {
      written = false;
      break;
    }
    bytes.remove_prefix(count);
  }
  const bool closed = CloseHandle(file) != 0;
  return written && closed ? AppendResult::kWritten : AppendResult::kNotWritten;
}

std::string_view TextLineEnd() { return "\r\n"; }

bool IsModulePathSeparator(WChar unit) { return unit == L'\\'; }

WString ModuleFileName() {
  static const char anchor = 0;
  HMODULE module = nullptr;
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          reinterpret_cast<LPCWSTR>(&anchor), &module)) {
    return WString();
  }
  wchar_t name[kMaxPath] = {};
  DWORD length = GetModuleFileNameW(module, name, kMaxPath);
  // A name that filled the buffer was cut: a directory made from it would
  // name another place, so it counts as unavailable.
  if (length == 0 || length >= kMaxPath) return WString();
  return WString(name, length);
}

}  // namespace kiv::platform

// The process heap, where the list records that cross to the host live: a
// Visual C++ host's operator new and std::allocator take their memory there
// (see KivUtils.h).
void* KivProcessHeap::Allocate(std::size_t bytes) { return HeapAlloc(GetProcessHeap(), 0, bytes); }
void KivProcessHeap::Free(void* block) { HeapFree(GetProcessHeap(), 0, block); }
