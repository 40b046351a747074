// What an entry's central record and local extra field say about the file:
// Windows attributes and file times.
#ifndef KIV_ARCHIVE_ITEM_METADATA_H
#define KIV_ARCHIVE_ITEM_METADATA_H

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/platform.h"

namespace kiv::archive {

// Windows attribute flags from the host system (high byte of "version made
// by") and the external attributes. DOS, NTFS and VFAT hosts store the flags
// themselves; others a Unix mode in the high half.
std::uint32_t MapAttributes(std::uint16_t version_made_by, std::uint32_t external_attributes);

// The DOS date and time as a file time of the same clock (local time), or
// nothing when they do not form a valid date (month 0, a 31st of April...).
std::optional<std::uint64_t> DosDateTimeToFileTime(std::uint16_t date, std::uint16_t time);

// Seconds since 1970-01-01 UTC as a Windows file time.
std::uint64_t UnixTimeToFileTime(std::int32_t seconds);

// Replaces the times that the first "UT" (extended time stamp) block of a
// local extra field carries. Blocks are walked while five bytes remain; a
// time (or the flag byte) that would run past the block's declared size or
// the field's end is not taken.
void ApplyExtendedTimestamp(std::string_view local_extra_field, platform::FileTimes& times);

}  // namespace kiv::archive

#endif
