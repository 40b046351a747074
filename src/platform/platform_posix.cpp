// POSIX implementation of the platform layer.
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/platform.h"
#include "platform/utf8.h"
#include "platform/wide_format.h"

namespace kiv::platform {

namespace {

// Paths from the library use '\' as Windows does; here it separates too.
std::string NativePath(const WChar* path) {
  std::string native = Utf16ToUtf8(WStringView(path));
  for (char& c : native) {
    if (c == '\\') c = '/';
  }
  return native;
}

}  // namespace

std::optional<InputFile> InputFile::Open(const WChar* path, Sharing /*sharing*/) {
  if (IsNullOrEmpty(path)) return std::nullopt;
  int fd = ::open(NativePath(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat info;
  if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    ::close(fd);
    return std::nullopt;
  }
  return InputFile(fd);
}

bool FileHandle::Close() {
  const bool closed = value_ == kNone || ::close(static_cast<int>(value_)) == 0;
  value_ = kNone;
  return closed;
}

std::size_t InputFile::Read(void* buffer, std::size_t capacity) {
  for (;;) {
    ssize_t got = ::read(static_cast<int>(handle_.value()), buffer, capacity);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) return 0;
  }
}

std::size_t InputFile::ReadAt(std::uint64_t offset, void* buffer, std::size_t capacity) {
  if (offset > static_cast<std::uint64_t>(INT64_MAX)) return 0;
  for (;;) {
    ssize_t got = ::pread(static_cast<int>(handle_.value()), buffer, capacity, static_cast<off_t>(offset));
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) return 0;
  }
}

std::optional<std::uint64_t> InputFile::Size() const {
  struct stat info;
  if (::fstat(static_cast<int>(handle_.value()), &info) != 0 || info.st_size < 0) return std::nullopt;
  return static_cast<std::uint64_t>(info.st_size);
}

WString CurrentDirectory() {
  std::string directory(256, '\0');
  while (::getcwd(directory.data(), directory.size()) == nullptr) {
    if (errno != ERANGE) return WString();
    directory.resize(directory.size() * 2);
  }
  directory.resize(std::char_traits<char>::length(directory.c_str()));
  return Utf8ToUtf16(directory);
}

bool CreateOneDirectory(const WChar* path) {
  return !IsNullOrEmpty(path) && ::mkdir(NativePath(path).c_str(), 0777) == 0;
}

std::optional<std::uint64_t> LocalFileTimeToUtc(std::uint64_t local) {
  const time_t now = ::time(nullptr);
  struct tm parts;
  if (::localtime_r(&now, &parts) == nullptr) return std::nullopt;
  // tm_gmtoff is east of UTC: UTC = local - offset.
  const std::int64_t offset = static_cast<std::int64_t>(parts.tm_gmtoff) * 10000000;
  if (offset > 0 && local < static_cast<std::uint64_t>(offset)) return std::nullopt;
  return local - static_cast<std::uint64_t>(offset);
}

bool OutputFile::Write(const void* bytes, std::size_t size) {
  const char* next = static_cast<const char*>(bytes);
  while (size > 0) {
    ssize_t written = ::write(static_cast<int>(handle_.value()), next, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    next += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

namespace {

constexpr std::uint64_t kUnixEpochAsFileTime = 116444736000000000ull;

struct timespec AsTimespec(std::uint64_t file_time) {
  struct timespec converted = {};
  if (file_time == 0) {
    converted.tv_nsec = UTIME_OMIT;
    return converted;
  }
  const std::int64_t since_epoch = static_cast<std::int64_t>(file_time - kUnixEpochAsFileTime);
  std::int64_t seconds = since_epoch / 10000000;
  std::int64_t remainder = since_epoch % 10000000;
  if (remainder < 0) {
    remainder += 10000000;
    --seconds;
  }
  converted.tv_sec = static_cast<time_t>(seconds);
  converted.tv_nsec = static_cast<long>(remainder * 100);
  return converted;
}

}  // namespace

bool OutputFile::SetTimes(const FileTimes& times) {
  const struct timespec both[2] = {AsTimespec(times.access), AsTimespec(times.write)};
  return ::futimens(static_cast<int>(handle_.value()), both) == 0;
}

bool OutputFile::Flush() { return pending_ && ::fsync(static_cast<int>(handle_.value())) == 0; }

std::optional<bool> OutputFile::FlushTogether(std::vector<OutputFile>& files) {
#ifdef __linux__
  // A flush of each file waits for the disk's cache each time: 2,000 small
  // files took seven times as long as with one sync of the file system. It
  // reports the write-back errors of the whole file system since the files
  // were opened, theirs among them.
  dev_t device = 0;
  for (std::size_t i = 0; i < files.size(); ++i) {
    struct stat info;
    if (!files[i].pending_ || ::fstat(static_cast<int>(files[i].handle_.value()), &info) != 0 ||
        (i > 0 && info.st_dev != device)) {
      return std::nullopt;
    }
    device = info.st_dev;
  }
  if (!files.empty()) return ::syncfs(static_cast<int>(files[0].handle_.value())) == 0;
#else
  static_cast<void>(files);
#endif
  return std::nullopt;
}

bool OutputFile::PutInPlace(const WString& from, const WString& to) {
  return ::rename(NativePath(from.c_str()).c_str(), NativePath(to.c_str()).c_str()) == 0;
}

namespace {

// NativePath without the heap, for the steps that must not throw.
bool NativePathIn(const WString& path, char (&native)[PATH_MAX]) {
  if (!Utf16ToUtf8(path, native, sizeof native)) return false;
  for (char* c = native; *c != 0; ++c) {
    if (*c == '\\') *c = '/';
  }
  return true;
}

// A file that replaces one is written out from now on, so that the flush
// of many files waits once. A hint: an error here shows again at the flush.
void StartWritingOut(int fd) {
#ifdef __linux__
  ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
#else
  static_cast<void>(fd);
#endif
}

// Renames `from` to `to` unless something stands at `to` (then EEXIST).
bool RenameUnlessTaken(const char* from, const char* to) {
#ifdef RENAME_NOREPLACE
  if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return true;
  // A file system or kernel that cannot refuse by itself.
  if (errno != EINVAL && errno != ENOSYS) return false;
#endif
  struct stat info;
  if (::lstat(to, &info) == 0) {
    errno = EEXIST;
    return false;
  }
  return errno == ENOENT && ::rename(from, to) == 0;
}

}  // namespace

// Without the heap: the file goes also when it is discarded because memory
// ran out (while that exception unwinds, in a destructor).
void OutputFile::Remove(const WString& path) {
  char native[PATH_MAX];
  if (NativePathIn(path, native)) ::unlink(native);
}

std::optional<std::uint64_t> FreeSpaceAt(const WChar* path) {
  if (IsNullOrEmpty(path)) return std::nullopt;
  std::string at = NativePath(path);
  for (;;) {
    struct statvfs volume;
    if (::statvfs(at.empty() ? "." : at.c_str(), &volume) == 0) {
      return static_cast<std::uint64_t>(volume.f_bavail) * volume.f_frsize;
    }
    if (at.empty() || at == "/") return std::nullopt;
    // The parent: what precedes the last component and its separators.
    while (!at.empty() && at.back() == '/') at.pop_back();
    while (!at.empty() && at.back() != '/') at.pop_back();
    while (at.size() > 1 && at.back() == '/') at.pop_back();
  }
}

std::string WideToAnsi(WStringView text, CodePage /*page*/) { return Utf16ToUtf8(text); }

WString AnsiToWide(std::string_view text, CodePage /*page*/) { return Utf8ToUtf16(text); }

namespace {

// A short name in the directory of `path`, so that it fits wherever the
// target's name fits. Unique in the process.
std::string TemporaryPathBeside(const std::string& path) {
  static std::atomic<unsigned> counter{0};
  return path.substr(0, path.rfind('/') + 1) + ".kiv" + std::to_string(::getpid()) + "-" + std::to_string(++counter) +
         ".tmp";
}

// The file that `path` names once the symbolic links of its last component
// are followed: replacing a link replaces what it points to, and the link
// stays. Nothing for a loop of links.
std::optional<std::string> FollowLinks(std::string path) {
  // As many links as the system itself follows in one path.
  constexpr int kMaxLinks = 40;
  for (int followed = 0; followed < kMaxLinks; ++followed) {
    struct stat info;
    // A path the system cannot look at (an I/O error) may be a link.
    if (::lstat(path.c_str(), &info) != 0) return errno == ENOENT ? std::optional<std::string>(path) : std::nullopt;
    if (!S_ISLNK(info.st_mode)) return path;
    std::string link(static_cast<std::size_t>(info.st_size) + 1, '\0');
    const ssize_t length = ::readlink(path.c_str(), link.data(), link.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= link.size()) return std::nullopt;
    link.resize(static_cast<std::size_t>(length));
    path = link.front() == '/' ? link : path.substr(0, path.rfind('/') + 1) + link;
  }
  return std::nullopt;
}

// The permission bits of `old` for the file open as `fd` that replaces it.
// A set-user-ID or set-group-ID bit stays only while the new file has the
// old owner or group: otherwise new bytes would run as the writer with
// rights the old file's owner gave.
mode_t KeptMode(const struct stat& old, int fd) {
  constexpr mode_t kSetIds = S_ISUID | S_ISGID;
  mode_t mode = old.st_mode & 07777;
  struct stat now;
  if (::fstat(fd, &now) != 0) return mode & ~kSetIds;
  if (now.st_uid != old.st_uid) mode &= ~S_ISUID;
  if (now.st_gid != old.st_gid) mode &= ~S_ISGID;
  return mode;
}

// What an extracted file may replace: a regular file with write
// permission, which stands for the lack of the read-only attribute.
bool MayReplace(const struct stat& old) { return S_ISREG(old.st_mode) && (old.st_mode & S_IWUSR) != 0; }

// Gives the file open as `fd` the permission bits of `old`, which it is to
// replace, without write permission when it is to be read-only.
bool TakeModeOf(const struct stat& old, int fd, bool read_only) {
  return ::fchmod(fd, KeptMode(old, fd) & (read_only ? 07555 : 07777)) == 0;
}

bool WriteAllAndSync(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return ::fsync(fd) == 0;
}

std::string DirectoryOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
}

// The rename is durable once the directory that holds it is synced.
void SyncDirectory(const std::string& directory) {
  int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

bool ReplaceFileAtomically(const WChar* path, std::string_view bytes) {
  if (IsNullOrEmpty(path)) return false;
  const std::optional<std::string> target = FollowLinks(NativePath(path));
  if (!target) return false;
  struct stat old;
  const bool replacing = ::stat(target->c_str(), &old) == 0;
  // Only a missing file is made anew: one the system cannot look at may be
  // read-only, and its permissions would be lost.
  if (!replacing && errno != ENOENT) return false;
  // No write permission stands for the read-only attribute.
  if (replacing && (S_ISDIR(old.st_mode) || (old.st_mode & S_IWUSR) == 0)) return false;
  const std::string temporary = TemporaryPathBeside(*target);
  // Made before the rename: once the file is replaced, nothing may fail.
  const std::string directory = DirectoryOf(*target);
  int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  if (replacing) {
    // The new file gets the old one's owner where this user may give it
    // (root), and its permissions; a new owner clears the set-ID bits, so
    // the mode comes after.
    static_cast<void>(::fchown(fd, old.st_uid, old.st_gid) == 0);
    if (::fchmod(fd, KeptMode(old, fd)) != 0) {
      ::close(fd);
      ::unlink(temporary.c_str());
      return false;
    }
  }
  const bool complete = WriteAllAndSync(fd, bytes);
  const bool closed = ::close(fd) == 0;
  if (complete && closed && ::rename(temporary.c_str(), target->c_str()) == 0) {
    SyncDirectory(directory);
    return true;
  }
  ::unlink(temporary.c_str());
  return false;
}

std::optional<OutputFile> OutputFile::Create(const WChar* path, std::uint32_t attributes, bool nothing_there) {
  if (IsNullOrEmpty(path)) return std::nullopt;
  const std::string target = NativePath(path);
  // Whatever may throw (the copies of the paths) comes before a file is
  // made: from then on the OutputFile owns it, and removes it unless it is
  // placed.
  WString wide_target = path;
  const bool read_only = (attributes & kAttributeReadOnly) != 0;
  struct stat info;
  bool replacing = false;
  if (!nothing_there) {
    replacing = ::lstat(target.c_str(), &info) == 0;
    if (replacing ? !MayReplace(info) : errno != ENOENT) return std::nullopt;
  }
  // Even a new file is written under a temporary name: a process killed
  // meanwhile leaves no part of it under its own.
  const std::string temporary = TemporaryPathBeside(target);
  WString wide_temporary = Utf8ToUtf16(temporary);
  // The data that replaces a file is for its owner's eyes until it has the
  // old file's permission bits.
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                        replacing ? 0600 : (read_only ? 0444 : 0666));
  if (fd < 0) return std::nullopt;
  OutputFile out(fd, std::move(wide_target), std::move(wide_temporary), replacing);
  if (replacing && !TakeModeOf(info, fd, read_only)) return std::nullopt;
  return out;
}

OutputFile::Placing OutputFile::PlaceIfNew() {
  if (!pending_) return Placing::kFailed;
  if (replaces_) {
    StartWritingOut(static_cast<int>(handle_.value()));
    return Placing::kReplaces;
  }
  char from[PATH_MAX];
  char to[PATH_MAX];
  if (!NativePathIn(temporary_, from) || !NativePathIn(path_, to) || !handle_.Close()) {
    Discard();
    return Placing::kFailed;
  }
  if (RenameUnlessTaken(from, to)) {
    pending_ = false;
    return Placing::kPlaced;
  }
  if (errno != EEXIST) {
    Discard();
    return Placing::kFailed;
  }
  struct stat old;
  if (::lstat(to, &old) != 0 || !MayReplace(old)) {
    Discard();
    return Placing::kRefused;
  }
  // A file made since Create looked. The temporary file again, to take the
  // old file's permission bits and to be flushed before it replaces it.
  const int fd = ::open(from, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    Discard();
    return Placing::kFailed;
  }
  handle_ = FileHandle(fd);
  struct stat written;
  const bool read_only = ::fstat(fd, &written) == 0 && (written.st_mode & S_IWUSR) == 0;
  if (!TakeModeOf(old, fd, read_only)) {
    Discard();
    return Placing::kFailed;
  }
  replaces_ = true;
  StartWritingOut(fd);
  return Placing::kReplaces;
}

void OutputFile::SyncFoldersOf(const std::vector<WString>& paths) {
  std::string last_folder;
  for (const WString& path : paths) {
    const std::string native = NativePath(path.c_str());
    std::string folder = DirectoryOf(native);
    // Items come folder by folder: a folder once for a run of its files.
    if (!last_folder.empty() && folder == last_folder) continue;
    SyncDirectory(folder);
    last_folder = std::move(folder);
  }
}

bool PathExists(const WChar* path) {
  if (IsNullOrEmpty(path)) return false;
  struct stat info;
  return ::stat(NativePath(path).c_str(), &info) == 0 || (errno != ENOENT && errno != ENOTDIR);
}

bool HoldsNothing(const WChar* path) {
  if (IsNullOrEmpty(path)) return false;
  DIR* folder = ::opendir(NativePath(path).c_str());
  if (folder == nullptr) return errno == ENOENT;
  bool empty = true;
  errno = 0;
  for (const struct dirent* entry = ::readdir(folder); entry != nullptr && empty; entry = ::readdir(folder)) {
    empty = std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0;
  }
  empty = empty && errno == 0;
  ::closedir(folder);
  return empty;
}

bool IsLink(const WChar* path) {
  struct stat info;
  return !IsNullOrEmpty(path) && ::lstat(NativePath(path).c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

unsigned SystemTimeMilliseconds() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<unsigned>(now.tv_nsec / 1000000);
}

TimeOfDay LocalTimeOfDay() {
  const time_t now = ::time(nullptr);
  tm local{};
  if (::localtime_r(&now, &local) == nullptr) return TimeOfDay{0, 0, 0};
  return TimeOfDay{static_cast<unsigned>(local.tm_hour), static_cast<unsigned>(local.tm_min),
                   static_cast<unsigned>(local.tm_sec)};
}

WString FormatWide(const WChar* format, std::va_list args, std::size_t capacity) {
  return FormatUtf16(format, args, capacity);
}

AppendResult AppendToFile(const WChar* path, std::string_view bytes) {
  if (IsNullOrEmpty(path)) return AppendResult::kNotOpened;
  const std::string target = NativePath(path);
  struct stat info;
  // No write permission stands for the read-only attribute.
  if (::stat(target.c_str(), &info) == 0 && (S_ISDIR(info.st_mode) || (info.st_mode & S_IWUSR) == 0)) {
    return AppendResult::kNotOpened;
  }
  int fd = ::open(target.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return AppendResult::kNotOpened;
  bool written = true;
  while (!bytes.empty()) {
    ssize_t count = ::write(fd, bytes.data(), bytes.size());
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) {
      written = false;
      break;
    }
    bytes.remove_prefix(static_cast<std::size_t>(count));
  }
  const bool closed = ::close(fd) == 0;
  return written && closed ? AppendResult::kWritten : AppendResult::kNotWritten;
}

std::string_view TextLineEnd() { return "\n"; }

bool IsModulePathSeparator(WChar unit) { return unit == u'/' || unit == u'\\'; }

WString ModuleFileName() {
  Dl_info info{};
  if (::dladdr(reinterpret_cast<void*>(&ModuleFileName), &info) == 0 || info.dli_fname == nullptr) return WString();
  // The loader reports a module by the name it was found under, which may be
  // relative, or bare for the main executable.
  std::string name;
  if (std::string(info.dli_fname).find('/') == std::string::npos) {
    char exe[4096];
    ssize_t length = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (length <= 0) return WString();
    name.assign(exe, static_cast<std::size_t>(length));
  } else if (char* resolved = ::realpath(info.dli_fname, nullptr)) {
    name = resolved;
    std::free(resolved);
  } else {
    name = info.dli_fname;
  }
  return Utf8ToUtf16(name);
}

}  // namespace kiv::platform
