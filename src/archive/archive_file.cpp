/*
 * Serves minizip's file callbacks from an already opened platform file. ArchiveFileFunctions
 * builds the callback table: its open hands back the ArchiveFile passed as the file name, and its
 * read, tell and seek go to that object's Read, position and Seek. Read keeps its own position and
 * serves small reads from two windows, refilling the one not used last. ReadExactly serves
 * positioned reads from a window only when that window holds every byte, and otherwise reads the
 * file. Writes are refused and close does nothing, so the owner must keep the ArchiveFile alive
 * while minizip uses it.
 */
#include "archive/archive_file.h"

#include <cstring>

namespace kiv::archive {

ArchiveFile::ArchiveFile(platform::InputFile file, std::uint64_t size) : file_(std::move(file)), size_(size) {}

bool ArchiveFile::ReadExactly(std::uint64_t offset, void* buffer, std::size_t count) {
  // A small entry's data mostly follows its local header in the window
  // that header was read through.
  for (const Window& window : windows_) {
    // The order of these tests keeps the unsigned subtractions from wrapping. For example, a
    // window at start 100 with length 16384, asked for offset 200 and count 50: 100 bytes in, 50
    // <= 16284, so the copy is made.
    if (offset >= window.start && offset - window.start <= window.length &&
        count <= window.length - (offset - window.start)) {
      std::memcpy(buffer, window.bytes.get() + (offset - window.start), count);
      return true;
    }
  }
  return ReadFromFile(offset, buffer, count);
}

// Loops because ReadAt may return fewer bytes than asked. A return of 0 is taken as end of file or
// an error, and the bytes copied so far are left in the buffer.
bool ArchiveFile::ReadFromFile(std::uint64_t offset, void* buffer, std::size_t count) {
  auto* next = static_cast<unsigned char*>(buffer);
  while (count > 0) {
    const std::size_t got = file_.ReadAt(offset, next, count);
    if (got == 0) return false;
    next += got;
    offset += got;
    count -= got;
  }
  return true;
}

std::size_t ArchiveFile::Read(void* buffer, std::size_t count) {
  if (position_ >= size_ || count == 0) return 0;
  // Clamps to the bytes left. With size 20000 and position 19990, a request for 64 becomes 10.
  if (count > size_ - position_) count = static_cast<std::size_t>(size_ - position_);
  // Reads of a whole window or more bypass both windows and leave their contents as they were.
  if (count >= kWindowSize) {
    if (!ReadFromFile(position_, buffer, count)) return 0;
    position_ += count;
    return count;
  }
  for (int i = 0; i < 2; ++i) {
    const Window& window = windows_[i];
    if (position_ >= window.start && position_ + count <= window.start + window.length) {
      std::memcpy(buffer, window.bytes.get() + (position_ - window.start), count);
      position_ += count;
      last_used_ = i;
      return count;
    }
  }
  // Refills the window not used last, so the other window's contents, such as the central
  // directory, survive.
  last_used_ = 1 - last_used_;
  Window& window = windows_[last_used_];
  const std::uint64_t left = size_ - position_;
  const std::size_t length = left < kWindowSize ? static_cast<std::size_t>(left) : kWindowSize;
  // Marks the window empty before reading, so a failed read cannot leave a stale start paired with
  // the old length.
  window.length = 0;
  if (!ReadFromFile(position_, window.bytes.get(), length)) return 0;
  window.start = position_;
  window.length = length;
  std::memcpy(buffer, window.bytes.get(), count);
  position_ += count;
  return count;
}

bool ArchiveFile::Seek(std::int64_t offset, int origin) {
  std::int64_t base = 0;
  if (origin == ZLIB_FILEFUNC_SEEK_CUR)
    base = static_cast<std::int64_t>(position_);
  else if (origin == ZLIB_FILEFUNC_SEEK_END)
    base = static_cast<std::int64_t>(size_);
  else if (origin != ZLIB_FILEFUNC_SEEK_SET)
    return false;
  // Rejects a negative result and signed overflow. A position past the end is allowed, and Read
  // then returns 0 there. Example: SEEK_END with -22 on a 1000-byte file gives 978.
  if ((offset < 0 && base + offset < 0) || (offset > 0 && offset > INT64_MAX - base)) return false;
  position_ = static_cast<std::uint64_t>(base + offset);
  return true;
}

namespace {

ArchiveFile* AsFile(voidpf stream) { return static_cast<ArchiveFile*>(stream); }

voidpf ZCALLBACK OpenGiven(voidpf, const void* file, int) { return const_cast<void*>(file); }

uLong ZCALLBACK ReadBytes(voidpf, voidpf stream, void* buffer, uLong size) {
  return static_cast<uLong>(AsFile(stream)->Read(buffer, size));
}

// The file is read-only to minizip, so every write reports 0 bytes written.
uLong ZCALLBACK RefuseWrite(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T ZCALLBACK Tell(voidpf, voidpf stream) { return AsFile(stream)->position(); }

long ZCALLBACK Seek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  // minizip passes SEEK_CUR and SEEK_END offsets as unsigned; they are
  // two's-complement amounts.
  return AsFile(stream)->Seek(static_cast<std::int64_t>(offset), origin) ? 0 : -1;
}

// The reader that made the file destroys it.
int ZCALLBACK Close(voidpf, voidpf) { return 0; }

int ZCALLBACK NoError(voidpf, voidpf) { return 0; }

}  // namespace

zlib_filefunc64_def ArchiveFileFunctions() {
  zlib_filefunc64_def functions;
  functions.zopen64_file = OpenGiven;
  functions.zread_file = ReadBytes;
  functions.zwrite_file = RefuseWrite;
  functions.ztell64_file = Tell;
  functions.zseek64_file = Seek;
  functions.zclose_file = Close;
  functions.zerror_file = NoError;
  functions.opaque = nullptr;
  return functions;
}

}  // namespace kiv::archive
