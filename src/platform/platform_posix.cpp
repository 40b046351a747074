// POSIX implementation of the platform layer.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/platform.h"
#include "platform/utf8.h"

namespace kiv::platform {

namespace {

constexpr std::intptr_t kClosed = -1;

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

InputFile::InputFile(InputFile&& other) noexcept : handle_(other.handle_) { other.handle_ = kClosed; }

InputFile& InputFile::operator=(InputFile&& other) noexcept {
  if (this != &other) {
    Close();
    handle_ = other.handle_;
    other.handle_ = kClosed;
  }
  return *this;
}

InputFile::~InputFile() { Close(); }

void InputFile::Close() {
  if (handle_ != kClosed) ::close(static_cast<int>(handle_));
  handle_ = kClosed;
}

std::size_t InputFile::Read(void* buffer, std::size_t capacity) {
  for (;;) {
    ssize_t got = ::read(static_cast<int>(handle_), buffer, capacity);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) return 0;
  }
}

std::optional<std::uint64_t> InputFile::Size() const {
  struct stat info;
  if (::fstat(static_cast<int>(handle_), &info) != 0 || info.st_size < 0) return std::nullopt;
  return static_cast<std::uint64_t>(info.st_size);
}

std::string WideToAnsi(WStringView text, CodePage /*page*/) { return Utf16ToUtf8(text); }

WString AnsiToWide(std::string_view text, CodePage /*page*/) { return Utf8ToUtf16(text); }

unsigned SystemTimeMilliseconds() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<unsigned>(now.tv_nsec / 1000000);
}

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
