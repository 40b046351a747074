// The archive file under the unzip library: an already opened platform file
// with a small read-ahead window, handed to minizip as its file functions.
// minizip reads headers a few bytes at a time; the window turns those into
// one system read per 16 KiB, and reads of a whole window or more go
// straight to the file.
#ifndef KIV_ARCHIVE_ARCHIVE_FILE_H
#define KIV_ARCHIVE_ARCHIVE_FILE_H

#include <unzip.h>

#include <cstdint>
#include <memory>

#include "platform/platform.h"

namespace kiv::archive {

class ArchiveFile {
 public:
  ArchiveFile(platform::InputFile file, std::uint64_t size);

  std::uint64_t size() const { return size_; }
  // Reads exactly `count` bytes at `offset`: from a window that holds them
  // all, else straight from the file; false when fewer arrive.
  bool ReadExactly(std::uint64_t offset, void* buffer, std::size_t count);
  // Sequential reading from the position minizip seeks to.
  std::size_t Read(void* buffer, std::size_t count);
  bool Seek(std::int64_t offset, int origin);
  std::uint64_t position() const { return position_; }

 private:
  static constexpr std::size_t kWindowSize = 16384;

  bool ReadFromFile(std::uint64_t offset, void* buffer, std::size_t count);

  // Two windows: minizip alternates between the central directory and the
  // local headers, and each keeps its own.
  struct Window {
    std::uint64_t start = 0;
    std::size_t length = 0;
    std::unique_ptr<unsigned char[]> bytes{new unsigned char[kWindowSize]};
  };

  platform::InputFile file_;
  std::uint64_t size_;
  std::uint64_t position_ = 0;
  Window windows_[2];
  int last_used_ = 0;
};

// File functions whose "open" takes the ArchiveFile itself as the file name
// and whose "close" leaves it to its owner: minizip does not close it on
// every failure of unzOpen2_64 (not when its own allocation fails).
zlib_filefunc64_def ArchiveFileFunctions();

}  // namespace kiv::archive

#endif
