// Everything the library needs from the operating system. One implementation
// is compiled per target: platform_win32.cpp or platform_posix.cpp. Paths are
// UTF-16; on POSIX both '/' and '\' separate their components.
#ifndef KIV_PLATFORM_PLATFORM_H
#define KIV_PLATFORM_PLATFORM_H

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/wide.h"

namespace kiv::platform {

// Who else may have the file open while we read it.
enum class Sharing {
  kReaders,            // a writer elsewhere makes the open fail (Windows)
  kReadersAndWriters,  // as the C runtime's "rb"
};

// An open file of the system (a descriptor, or a HANDLE on Windows), closed
// once by whoever holds it last.
class FileHandle {
 public:
  explicit FileHandle(std::intptr_t value) : value_(value) {}
  FileHandle(FileHandle&& other) noexcept : value_(other.Release()) {}
  FileHandle& operator=(FileHandle&& other) noexcept {
    if (this != &other) {
      Close();
      value_ = other.Release();
    }
    return *this;
  }
  ~FileHandle() { Close(); }

  std::intptr_t value() const { return value_; }
  // Closes now (each platform's own); false when the system reports that
  // data may not have been written. Closing nothing is no failure.
  bool Close();

 private:
  // -1 is both an invalid descriptor and INVALID_HANDLE_VALUE.
  static constexpr std::intptr_t kNone = -1;

  std::intptr_t Release() {
    const std::intptr_t value = value_;
    value_ = kNone;
    return value;
  }

  std::intptr_t value_;
};

// A regular file opened for sequential reading. Directories never open.
class InputFile {
 public:
  static std::optional<InputFile> Open(const WChar* path, Sharing sharing);

  // Reads up to `capacity` bytes; 0 means end of file or a read error.
  std::size_t Read(void* buffer, std::size_t capacity);
  // Reads up to `capacity` bytes from `offset`, apart from the sequential
  // position; 0 means at or past the end, or a read error.
  std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t capacity);
  std::optional<std::uint64_t> Size() const;

 private:
  explicit InputFile(std::intptr_t handle) : handle_(handle) {}

  FileHandle handle_;
};

// Replaces the file at `path` (or creates it) with `bytes` so that the old
// content stays whole until the new one is complete on disk: a temporary
// file under a short name in the same directory, flushed, then renamed over
// the old one, so that any path the system takes for the file also serves
// the temporary file (on Windows the "\\?\" form where the path reaches
// MAX_PATH). The temporary file is removed on every failure. A read-only
// file is refused, as Windows refuses it, even to a user who could write it
// anyway. On Windows a rename that another handle blocks (sharing violation,
// access denied) is tried again for about a second. On POSIX the new file
// keeps the old one's permissions (and owner, where the user may give it;
// the set-user-ID and set-group-ID bits only where the owner or group stays),
// and a symbolic link stays: the file it leads to is replaced. Returns false
// when nothing was replaced.
bool ReplaceFileAtomically(const WChar* path, std::string_view bytes);

// Whether anything (a file, a directory) exists at `path`: tells a missing
// file from one that exists but cannot be opened.
bool PathExists(const WChar* path);

// Whether `path` itself, not what it leads to, is a symbolic link (POSIX)
// or a reparse point (Windows: a junction, a symbolic link, a mount point).
// `path` must not end in a separator.
bool IsLink(const WChar* path);

// Whether nothing but a missing or empty folder stands at `path`. Only POSIX
// looks (its OutputFile spares a look per file then); Windows says false.
bool HoldsNothing(const WChar* path);

// The process's current directory; empty when the system cannot say.
WString CurrentDirectory();

// Creates one directory (not its parents); false when it was not created.
bool CreateOneDirectory(const WChar* path);

// Windows file attribute flags, as archives record them.
constexpr std::uint32_t kAttributeReadOnly = 0x1;
constexpr std::uint32_t kAttributeHidden = 0x2;
constexpr std::uint32_t kAttributeSystem = 0x4;
constexpr std::uint32_t kAttributeDirectory = 0x10;
constexpr std::uint32_t kAttributeArchive = 0x20;

// Windows file times: 100 ns units since 1601-01-01 UTC. 0 leaves a time as
// the system set it.
struct FileTimes {
  std::uint64_t creation;
  std::uint64_t access;
  std::uint64_t write;
};

// Turns a local file time into UTC with the offset in force now, as
// Windows' LocalFileTimeToFileTime does.
std::optional<std::uint64_t> LocalFileTimeToUtc(std::uint64_t local);

// A file written whole before it takes its name, shared with nobody while
// it is written. The data goes to a temporary file beside `path`, named as
// ReplaceFileAtomically names its own, which takes the path only when it is
// placed (the rename tried again while a scanner holds the file). Until then
// the path holds what it held (an old file's content, attributes and times,
// or nothing), and a file that is not placed is removed: no partial file is
// ever left at the path, not even by a killed process (which leaves the
// temporary file).
class OutputFile {
 public:
  // Refuses (nothing) what stands at `path` and must not be replaced: a
  // directory, a read-only file (as Windows refuses it, even to a user who
  // could write it anyway), a symbolic link or other non-regular file on
  // POSIX; PlaceIfNew refuses the same when it appeared meanwhile.
  // `attributes` are Windows flags: on POSIX read-only becomes the lack of
  // write permission, the others have no effect there, and a replaced
  // file's permission bits carry over (the set-user-ID and set-group-ID
  // bits only where the new file has the old owner and group: it belongs to
  // the user who writes it).
  // `nothing_there`: the caller knows that nothing stood at `path` when its
  // work began (a destination that held nothing): POSIX then spares the
  // look, and the rename still refuses what appeared meanwhile.
  static std::optional<OutputFile> Create(const WChar* path, std::uint32_t attributes, bool nothing_there = false);

  enum class Placing {
    kPlaced,    // nothing stood at the path: the file is there now
    kReplaces,  // a file that this one may replace stands there: Place it
    kRefused,   // what stands there must not be replaced: discarded
    kFailed,    // closing or the rename failed: discarded
  };

  OutputFile(OutputFile&& other) noexcept
      : handle_(std::move(other.handle_)),
        path_(std::move(other.path_)),
        temporary_(std::move(other.temporary_)),
        replaces_(other.replaces_),
        pending_(other.pending_) {
    other.pending_ = false;
  }
  OutputFile& operator=(OutputFile&&) = delete;
  ~OutputFile() { Discard(); }

  // Writes all `size` bytes; false when the system took fewer (a full disk).
  bool Write(const void* bytes, std::size_t size);
  // The file alone, durably: Finish, Flush, PlaceIfNew or Place, then
  // SyncFoldersOf its path. False when a step failed or the path was
  // refused: then the file is discarded.
  bool Commit(const FileTimes& times);
  // Sets the times (creation, access and write; POSIX keeps access and
  // write; one the system does not take leaves the time of writing).
  void Finish(const FileTimes& times);
  // Waits until the data is on the disk (fsync, FlushFileBuffers). False
  // when the system reports a failure (a full disk may show only now).
  bool Flush();
  // Closes the file and puts it at its path when nothing stands there; the
  // rename itself refuses to replace (where the file system can; else a
  // look just before it), so that a file made meanwhile is not lost either.
  // A new file needs no flush first: a crash leaves its path empty or
  // holding what the system wrote out, and no old file is lost.
  Placing PlaceIfNew();
  // Closes a file that PlaceIfNew found replacing and puts it over the old
  // one. False when closing or the rename failed: then the file is
  // discarded.
  bool Place();
  // Closes and removes the file written, unless it was placed: the path
  // holds what it held.
  void Discard();
  // Flushes `files`, all at once where the system can (Linux: one sync of
  // their file system, which waits for the disk once instead of once per
  // file). Gives how many of the first files are on the disk: all, or those
  // before the first that failed.
  static std::size_t FlushAll(std::vector<OutputFile>& files);
  // Makes the renames of the files placed at `paths` durable: on POSIX each
  // of their folders is synced once; on Windows the rename wrote through.
  static void SyncFoldersOf(const std::vector<WString>& paths);

  const WString& path() const { return path_; }
  // A file stands at the path that this one is to replace: Create found
  // it, or PlaceIfNew (a file made meanwhile, on POSIX).
  bool replaces() const { return replaces_; }

 private:
  OutputFile(std::intptr_t handle, WString path, WString temporary, bool replaces)
      : handle_(handle), path_(std::move(path)), temporary_(std::move(temporary)), replaces_(replaces) {}

  // Each platform's own.
  bool SetTimes(const FileTimes& times);
  // The files flushed by one call for them all; nothing where the system
  // has no such call or they lie on several volumes.
  static std::optional<bool> FlushTogether(std::vector<OutputFile>& files);
  static bool PutInPlace(const WString& from, const WString& to);
  static void Remove(const WString& path);

  FileHandle handle_;
  WString path_;
  WString temporary_;  // where the data goes
  bool replaces_ = false;
  bool pending_ = true;
};

// Bytes that this user may still write on the volume that holds `path`, or
// its nearest existing parent when `path` does not exist yet; nothing when
// the system cannot say.
std::optional<std::uint64_t> FreeSpaceAt(const WChar* path);

// The 8-bit code pages that texts cross into and out of. On Windows the
// system's ANSI code page (CP_ACP) or the calling thread's (CP_THREAD_ACP);
// on POSIX both are UTF-8.
enum class CodePage { kSystemAnsi, kThreadAnsi };

// A character the code page lacks becomes its default character.
std::string WideToAnsi(WStringView text, CodePage page);
WString AnsiToWide(std::string_view text, CodePage page);

// Milliseconds field (0 to 999) of the current UTC time.
unsigned SystemTimeMilliseconds();

// The local time of day, 24-hour clock.
struct TimeOfDay {
  unsigned hour;
  unsigned minute;
  unsigned second;
};
TimeOfDay LocalTimeOfDay();

// Formats a UTF-16 printf-style format with the Windows C runtime's meanings
// ("%s" a UTF-16 string, "%hs" an 8-bit one, "%d" an int...) into at most
// `capacity` units: a longer text is cut. Windows uses the runtime itself,
// POSIX its own formatter of the common conversions (wide_format.h).
WString FormatWide(const WChar* format, std::va_list args, std::size_t capacity);

// Appends bytes to a file, created when missing, opened for this call only
// and shared with other readers and writers.
enum class AppendResult {
  kWritten,     // every byte handed to the system, the file closed
  kNotOpened,   // nothing written: missing directory, no permission, locked
  kNotWritten,  // opened, but writing or closing failed
};
AppendResult AppendToFile(const WChar* path, std::string_view bytes);

// How text files end their lines: CR LF on Windows, LF on POSIX.
std::string_view TextLineEnd();

// The separators of a module file name: on Windows only '\', as the loader
// reports it; on POSIX both '/' and '\'.
bool IsModulePathSeparator(WChar unit);

// Full file name of the library's own module (the DLL or shared object, or
// the executable it is linked into); empty when the system cannot say.
WString ModuleFileName();

}  // namespace kiv::platform

#endif
