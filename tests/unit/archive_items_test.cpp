// What the archive reader makes of an entry's name, attributes and times.
#include <gtest/gtest.h>

#include <string>

#include "archive/item_metadata.h"
#include "archive/item_name.h"
#include "platform/utf8.h"
#include "support/zip_writer.h"

namespace kiv::archive {
namespace {

std::string Sanitized(const std::string& name) {
  return platform::Utf16ToUtf8(SanitizeItemName(platform::Utf8ToUtf16(name)));
}

bool Refused(const std::string& name) { return IsRefusedItemName(platform::Utf8ToUtf16(name)); }

TEST(ItemName, SanitisingDropsDrivesLeadingSeparatorsAndClimbs) {
  const struct {
    const char* stored;
    const char* sanitized;
  } cases[] = {
      {"C:\\a\\..\\b\\c.txt", "b\\c.txt"},
      {"/x/y.txt", "x/y.txt"},
      {"a/../../z.txt", "z.txt"},
      {"../evil.txt", "evil.txt"},
      {"..\\..\\evil.txt", "evil.txt"},
      {"C:\\x.txt", "x.txt"},
      {"\\x.txt", "x.txt"},
      {"C:C:\\x.txt", "x.txt"},
      {"//server/share/f", "server/share/f"},
      {"a\\../b/..\\c", "c"},
      {"dir/ends..", "dir/ends.."},
      {"..", ".."},
      {"a/..", "a/.."},
      {"plain/name.txt", "plain/name.txt"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Sanitized(c.stored), c.sanitized) << c.stored;
}

TEST(ItemName, RefusesWhatCouldLeaveTheDestinationOrOpenADevice) {
  for (const char* name : {"..", "a/..", "a\\..", "a/.. /b", "...", "a/. ./b", "f.txt:stream", "x:y", "CON", "con",
                           "sub/NUL.txt", "aux.tar.gz", "PRN ", "a/COM1/b", "lpt9.log", "COM\xC2\xB9", "conin$"}) {
    EXPECT_TRUE(Refused(name)) << name;
  }
  for (const char* name : {"a/./b", "./x", "dir/ends..x", "CONSOLE", "COM10", "COM0", "LPT", "nul_file", "a..b", "dir/",
                           "", "normal/file.txt", "\xE4\xB8\xAD\xE6\x96\x87.txt"}) {
    EXPECT_FALSE(Refused(name)) << name;
  }
}

TEST(ItemName, DecodesUtf8WhateverTheFlagsAndStopsAtNul) {
  EXPECT_EQ(DecodeItemName("\xE4\xB8\xAD.txt"), platform::Utf8ToUtf16("\xE4\xB8\xAD.txt"));
  // A legacy code page's bytes are not UTF-8: each becomes U+FFFD.
  EXPECT_EQ(DecodeItemName("\x81\x82.txt"), platform::Utf8ToUtf16("\xEF\xBF\xBD\xEF\xBF\xBD.txt"));
  EXPECT_EQ(DecodeItemName(std::string("a.txt\0.exe", 10)), platform::Utf8ToUtf16("a.txt"));
}

TEST(ItemAttributes, DosHostsKeepTheirFlagsOthersMapTheUnixMode) {
  using test::kMadeOnDos;
  using test::kMadeOnUnix;
  using test::UnixMode;
  const struct {
    std::uint16_t made_by;
    std::uint32_t external;
    std::uint32_t attributes;
  } cases[] = {
      {kMadeOnDos, 0x20, 0x20},
      {kMadeOnDos, 0x27, 0x27},
      {kMadeOnDos, 0x10, 0x10},
      {kMadeOnDos, 0xFFFFFFC8u, 0},
      {11 << 8, 0x03, 0x03},  // NTFS
      {14 << 8, 0x04, 0x04},  // VFAT
      {7 << 8, 0x01, 0x01},
      {kMadeOnUnix, UnixMode(0100644), 0x20},
      {kMadeOnUnix, UnixMode(0100444), 0x21},
      {kMadeOnUnix, UnixMode(040755), 0x30},
      {kMadeOnUnix, UnixMode(040555) | 0x10, 0x31},
      {19 << 8, 0, 0x21},  // OS X, no mode at all
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MapAttributes(c.made_by, c.external), c.attributes) << std::hex << c.made_by << " " << c.external;
  }
}

constexpr std::uint64_t kTicks = 10000000;

TEST(ItemTimes, DosDateAndTimeBecomeAFileTimeOrNothing) {
  // 2021-06-15 10:30:08 is 13,268,226,608 seconds after 1601-01-01.
  EXPECT_EQ(DosDateTimeToFileTime((2021 - 1980) << 9 | 6 << 5 | 15, 10 << 11 | 30 << 5 | 4), 13268226608ull * kTicks);
  EXPECT_EQ(DosDateTimeToFileTime(0 << 9 | 1 << 5 | 1, 0), 11960006400ull * kTicks);  // 1980-01-01
  EXPECT_EQ(DosDateTimeToFileTime(20 << 9 | 2 << 5 | 29, 0),
            DosDateTimeToFileTime(20 << 9 | 3 << 5 | 1, 0).value() - 86400 * kTicks);  // 2000 is a leap year
  for (const auto& [date, time] : std::initializer_list<std::pair<unsigned, unsigned>>{
           {0, 0},                      // month 0, day 0
           {41 << 9 | 13 << 5 | 1, 0},  // month 13
           {41 << 9 | 4 << 5 | 31, 0},  // 31 April
           {21 << 9 | 2 << 5 | 29, 0},  // 29 February 2001
           {41 << 9 | 1 << 5 | 1, 24 << 11},
           {41 << 9 | 1 << 5 | 1, 60 << 5},
           {41 << 9 | 1 << 5 | 1, 30},  // 60 seconds
       }) {
    EXPECT_FALSE(DosDateTimeToFileTime(static_cast<std::uint16_t>(date), static_cast<std::uint16_t>(time)))
        << date << " " << time;
  }
}

TEST(ItemTimes, TheExtendedTimestampReplacesTheTimesItCarries) {
  const std::uint64_t dos = 5;
  const auto apply = [&](const std::string& extra) {
    platform::FileTimes times{dos, dos, dos};
    ApplyExtendedTimestamp(extra, times);
    return times;
  };
  const std::uint64_t t1 = UnixTimeToFileTime(1000000000);
  const std::uint64_t t2 = UnixTimeToFileTime(1600000000);
  EXPECT_EQ(t1, (1000000000ull + 11644473600ull) * kTicks);
  EXPECT_EQ(UnixTimeToFileTime(-1), (11644473600ull - 1) * kTicks);

  auto only_write = apply(test::ExtendedTimestampBlock(1000000000, std::nullopt, std::nullopt));
  EXPECT_EQ(only_write.write, t1);
  EXPECT_EQ(only_write.access, dos);
  EXPECT_EQ(only_write.creation, dos);

  auto all = apply(test::ExtendedTimestampBlock(1000000000, 1600000000, 1000000000));
  EXPECT_EQ(all.write, t1);
  EXPECT_EQ(all.access, t2);
  EXPECT_EQ(all.creation, t1);

  // Found behind a block of more than 255 data bytes.
  auto behind =
      apply(test::ExtraBlock(0x7875, 300) + test::ExtendedTimestampBlock(std::nullopt, 1600000000, std::nullopt));
  EXPECT_EQ(behind.write, dos);
  EXPECT_EQ(behind.access, t2);

  // Only the first "UT" block counts.
  auto first = apply(test::ExtendedTimestampBlock(1000000000, std::nullopt, std::nullopt) +
                     test::ExtendedTimestampBlock(1600000000, std::nullopt, std::nullopt));
  EXPECT_EQ(first.write, t1);
}

TEST(ItemTimes, AnExtendedTimestampCutShortIsReadOnlyAsFarAsItGoes) {
  const std::string full = test::ExtendedTimestampBlock(1000000000, 1600000000, std::nullopt);
  for (std::size_t length = 0; length < full.size(); ++length) {
    platform::FileTimes times{1, 1, 1};
    ApplyExtendedTimestamp(full.substr(0, length), times);
    EXPECT_EQ(times.write, length >= 9 ? UnixTimeToFileTime(1000000000) : 1) << length;
    EXPECT_EQ(times.access, 1u) << length;
  }
  // A block whose declared size stops before its times yields none of them.
  std::string short_block = full;
  short_block[2] = 1;
  platform::FileTimes times{1, 1, 1};
  ApplyExtendedTimestamp(short_block, times);
  EXPECT_EQ(times.write, 1u);
  // A skipped block that claims more bytes than remain ends the walk.
  times = {1, 1, 1};
  ApplyExtendedTimestamp(test::ExtraBlock(0x7875, 100).substr(0, 8) + full, times);
  EXPECT_EQ(times.write, 1u);
}

TEST(ItemTimes, AnExtendedTimestampTakesOnlyTheTimesInsideItsDeclaredSize) {
  // Behind another block, a "UT" block whose data size says 0 to 13 bytes,
  // followed by all 13 bytes of a block with the three times: the flag byte
  // counts from size 1, the write time from 5, access from 9, creation
  // from 13. The field either runs on past the block or ends with it (but
  // never before the flag byte, so that the walk reaches the block).
  const std::string data = test::ExtendedTimestampBlock(1000000000, 1600000000, 1300000000).substr(4);
  ASSERT_EQ(data.size(), 13u);
  const std::string before = test::ExtraBlock(0x0001, 12);
  for (std::size_t size = 0; size <= 13; ++size) {
    const std::string header = std::string("UT", 2) + static_cast<char>(size) + '\0';
    for (const bool field_ends_with_block : {false, true}) {
      // A copy of its own, so that a read past the field is a read past the
      // allocation.
      const std::string field =
          before + header + (field_ends_with_block ? data.substr(0, size == 0 ? 1 : size) : data + "tail");
      platform::FileTimes times{1, 1, 1};
      ApplyExtendedTimestamp(field, times);
      EXPECT_EQ(times.write, size >= 5 ? UnixTimeToFileTime(1000000000) : 1) << size << field_ends_with_block;
      EXPECT_EQ(times.access, size >= 9 ? UnixTimeToFileTime(1600000000) : 1) << size << field_ends_with_block;
      EXPECT_EQ(times.creation, size >= 13 ? UnixTimeToFileTime(1300000000) : 1) << size << field_ends_with_block;
    }
  }
}

}  // namespace
}  // namespace kiv::archive
