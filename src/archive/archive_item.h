// The records of the archive reader: result codes and the item record.
#ifndef KIV_ARCHIVE_ARCHIVE_ITEM_H
#define KIV_ARCHIVE_ARCHIVE_ITEM_H

#include <cstddef>
#include <cstdint>

#include "platform/wide.h"

namespace kiv::archive {

// Names, target paths and each directory level: 260 units with the
// terminator, as Windows' MAX_PATH.
constexpr std::size_t kPathCapacity = 260;

enum class ArchiveResult : std::uint32_t {
  ArchiveOk = 0x0,
  ArchiveFileUnavailable = 0x200,  // archive not opened, or a target not created
  ArchiveWriteError = 0x400,       // writing extracted data failed
  ArchiveBadEntry = 0x700,         // local header disagrees, unknown method, damaged directory, overlap
  ArchiveReadError = 0x800,        // the local extra field could not be read
  ArchiveWrongPassword = 0x1000,   // the item is encrypted
  ArchiveInvalidCall = 0x10000,    // no reader, or an index out of range
  ArchiveDataError = 0x5000000,    // the item's data is corrupted or unreadable
};

struct ArchiveItem {
  std::int32_t index;         // for the pseudo-item -1: the number of items
  WChar name[kPathCapacity];  // sanitised, separators as stored
  std::uint32_t attributes;   // Windows attribute flags
  std::uint64_t access_time;  // Windows file times
  std::uint64_t creation_time;
  std::uint64_t write_time;
  std::uint32_t compressed_size;
  std::uint32_t uncompressed_size;
};

}  // namespace kiv::archive

#endif
