/*
 * Turns an entry's stored metadata into Windows values. Attributes come from the host code and the
 * external attributes. DOS date and time fields become 100-nanosecond ticks since 1601 through a
 * Gregorian day count, and Unix seconds become the same ticks by adding the 1601-to-1970 offset.
 * ApplyExtendedTimestamp overwrites only the slots that the first "UT" block names, so times taken
 * from elsewhere stay when that block carries none.
 */
#include "archive/item_metadata.h"

#include "common/byte_order.h"

namespace kiv::archive {

namespace {

using platform::kAttributeArchive;
using platform::kAttributeDirectory;
using platform::kAttributeHidden;
using platform::kAttributeReadOnly;
using platform::kAttributeSystem;

// For these four host codes the external attributes already hold the Windows flag bits; any other
// host is read as a Unix mode.
bool HoldsDosAttributes(unsigned host) { return host == 0 || host == 7 || host == 11 || host == 14; }

bool IsLeapYear(unsigned year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

unsigned DaysInMonth(unsigned year, unsigned month) {
  static const unsigned kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Month must be 1 to 12, since kDays has twelve entries; DosDateTimeToFileTime checks the range
  // before calling this.
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Days from 1601-01-01 to the given date of the proleptic Gregorian calendar.
std::uint64_t DaysSince1601(unsigned year, unsigned month, unsigned day) {
  const std::uint64_t years = year - 1601;
  // Leap days before the year: one per four years, less the centuries, plus each fourth century;
  // from 1601 the cycles line up, so years = 4 gives 4 * 365 + 1 = 1461 days.
  std::uint64_t days = years * 365 + years / 4 - years / 100 + years / 400;
  for (unsigned m = 1; m < month; ++m) days += DaysInMonth(year, m);
  // day - 1 because the first of a month adds no day.
  return days + day - 1;
}

constexpr std::uint64_t kTicksPerSecond = 10000000;
constexpr std::int64_t kSecondsFrom1601To1970 = 11644473600;

}  // namespace

std::uint32_t MapAttributes(std::uint16_t version_made_by, std::uint32_t external) {
  if (HoldsDosAttributes(version_made_by >> 8)) {
    return external &
           (kAttributeReadOnly | kAttributeHidden | kAttributeSystem | kAttributeDirectory | kAttributeArchive);
  }
  // Every Unix-hosted item gets the archive flag; the mode sits in the high 16 bits, so mode bit n
  // is external bit n + 16.
  std::uint32_t attributes = kAttributeArchive;
  if (external & (1u << 30)) attributes |= kAttributeDirectory;        // S_IFDIR of the mode's type
  if ((external & (1u << 23)) == 0) attributes |= kAttributeReadOnly;  // no owner write permission
  return attributes;
}

std::optional<std::uint64_t> DosDateTimeToFileTime(std::uint16_t date, std::uint16_t time) {
  const unsigned year = (date >> 9) + 1980u;
  const unsigned month = (date >> 5) & 0x0F;
  const unsigned day = date & 0x1F;
  const unsigned hour = time >> 11;
  const unsigned minute = (time >> 5) & 0x3F;
  // The field keeps seconds halved: 29 gives 58, while 30 and 31 give 60 and 62 and are refused
  // below.
  const unsigned second = 2u * (time & 0x1F);
  if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) return std::nullopt;
  if (hour > 23 || minute > 59 || second > 59) return std::nullopt;
  const std::uint64_t seconds =
      DaysSince1601(year, month, day) * 86400 + std::uint64_t{hour} * 3600 + std::uint64_t{minute} * 60 + second;
  return seconds * kTicksPerSecond;
}

std::uint64_t UnixTimeToFileTime(std::int32_t seconds) {
  // The sum is taken in 64 bits, so seconds before 1970 stay positive: -1 becomes 11644473599
  // seconds before scaling.
  return static_cast<std::uint64_t>(seconds + kSecondsFrom1601To1970) * kTicksPerSecond;
}

void ApplyExtendedTimestamp(std::string_view field, platform::FileTimes& times) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(field.data());
  std::size_t at = 0;
  while (field.size() - at >= 5) {
    const unsigned id = bytes[at] | bytes[at + 1] << 8;
    const std::size_t size = bytes[at + 2] | bytes[at + 3] << 8;
    if (id != 0x5455) {  // "UT"
      // Any other block is skipped by its 4-byte header plus its declared size; a size that runs
      // past the field ends the walk.
      at += 4 + size;
      if (at > field.size()) return;
      continue;
    }
    // The block's own size bounds it, and the field bounds the block. A
    // block too small for its flag byte carries no times.
    const std::size_t end = at + 4 + size < field.size() ? at + 4 + size : field.size();
    std::size_t next = at + 5;
    if (end < next) return;
    const unsigned flags = bytes[at + 4];
    // Flag bits 0, 1 and 2 name write, access and creation time; times follow only for set bits,
    // in that order, so flags 0x05 put the first four bytes in write and the next four in
    // creation.
    std::uint64_t* const slots[3] = {&times.write, &times.access, &times.creation};
    for (int bit = 0; bit < 3; ++bit) {
      if ((flags & (1u << bit)) == 0) continue;
      // A time cut short ends the walk, but any time already taken from this block stays in place.
      if (end - next < 4) return;
      *slots[bit] = UnixTimeToFileTime(static_cast<std::int32_t>(LoadLittleEndian32(bytes + next)));
      next += 4;
    }
    // Only the first "UT" block is used, even if later ones follow.
    return;
  }
}

}  // namespace kiv::archive
