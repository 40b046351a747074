// The archive reader on archives written byte by byte: records, positioning,
// and the checks an entry's data must pass before it counts as extracted.
#include "archive/archive_reader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "archive/item_metadata.h"
#include "platform/utf8.h"
#include "support/test_files.h"
#include "support/zip_writer.h"

namespace kiv::archive {
namespace {

namespace fs = std::filesystem;
using R = ArchiveResult;
using test::ZipEntry;

// Reads the file byte for byte, so it can be compared with the entry's data.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Each test works in its own dir_ from TempDirTest; archives_ numbers the archive files written
// within that test.
class ArchiveReaderTest : public test::TempDirTest {
 protected:
  // A file of its own each time: an open reader lets nobody write its file.
  std::unique_ptr<ArchiveReader> Open(const std::string& zip) {
    // Pre-increment, so the first archive is archive1.zip; the files stay in dir_ until TearDown
    // removes it.
    const fs::path path = dir_ / ("archive" + std::to_string(++archives_) + ".zip");
    test::WriteFile(path, zip);
    // The reader holds its file open until the unique_ptr is dropped or handed to
    // CloseArchiveReader.
    return OpenArchiveReader(test::WidePath(path).c_str());
  }
  // Extracts item `index` to dir_/out/<file> (an absolute target).
  R Extract(ArchiveReader& reader, std::int32_t index, const std::string& file = "f.bin") {
    // dir_/out does not exist beforehand, so extraction must create the target's folders itself.
    return ExtractArchiveItem(&reader, index, test::WidePath(dir_ / "out" / file).c_str());
  }

  int archives_ = 0;
};

TEST_F(ArchiveReaderTest, IndexMinusOneCountsTheItemsAndOtherIndicesAreChecked) {
  std::vector<ZipEntry> entries;
  for (int i = 0; i < 5; ++i) entries.push_back({"item" + std::to_string(i), "data"});
  auto reader = Open(test::BuildZip(entries));
  ASSERT_TRUE(reader);
  ArchiveItem item{};
  // Set to 'x' beforehand so the check below shows that index -1 clears the name.
  item.name[0] = 'x';
  ASSERT_EQ(ReadArchiveItemInfo(reader.get(), -1, &item), R::ArchiveOk);
  EXPECT_EQ(item.index, 5);
  EXPECT_EQ(item.name[0], 0);
  EXPECT_EQ(item.attributes, 0u);
  EXPECT_EQ(item.write_time, 0u);
  // The bad values are -2, the count itself (5), one past it, and the most negative index; 77 is
  // set each time to show that a refused call zeroes item.index.
  for (std::int32_t bad : {-2, 5, 6, INT32_MIN}) {
    item.index = 77;
    EXPECT_EQ(ReadArchiveItemInfo(reader.get(), bad, &item), R::ArchiveInvalidCall) << bad;
    EXPECT_EQ(item.index, 0);
    EXPECT_EQ(ExtractArchiveItem(reader.get(), bad, KIV_WTEXT("x")), R::ArchiveInvalidCall) << bad;
  }
  item.index = 77;
  EXPECT_EQ(ReadArchiveItemInfo(nullptr, 0, &item), R::ArchiveInvalidCall);
  EXPECT_EQ(item.index, 0);
  EXPECT_EQ(ExtractArchiveItem(nullptr, 0, KIV_WTEXT("x")), R::ArchiveInvalidCall);
  EXPECT_EQ(CloseArchiveReader(nullptr), R::ArchiveInvalidCall);
  EXPECT_EQ(CloseArchiveReader(std::move(reader)), R::ArchiveOk);
}

TEST_F(ArchiveReaderTest, RecordsHoldSanitisedNamesSizesAttributesAndTimes) {
  // The stored name climbs with "..", and sanitising it leaves "up/stamped.txt"; 1000 repeated
  // bytes deflate to under 100.
  ZipEntry stamped{"../up/stamped.txt", std::string(1000, 'a')};
  stamped.local_extra =
      test::ExtraBlock(0x7875, 300) + test::ExtendedTimestampBlock(1000000000, std::nullopt, std::nullopt);
  ZipEntry unix_file = ZipEntry::Unix("ro.txt", "r", 0100444);
  auto reader = Open(test::BuildZip({{"C:\\dir\\a.txt", "hello"}, stamped, unix_file, {"folder/", ""}}));
  ASSERT_TRUE(reader);

  ArchiveItem item{};
  ASSERT_EQ(ReadArchiveItemInfo(reader.get(), 1, &item), R::ArchiveOk);
  EXPECT_EQ(item.index, 1);
  EXPECT_EQ(platform::Utf16ToUtf8(item.name), "up/stamped.txt");
  EXPECT_EQ(item.uncompressed_size, 1000u);
  EXPECT_LT(item.compressed_size, 100u);
  EXPECT_EQ(item.write_time, UnixTimeToFileTime(1000000000));
  // Without an access or creation time in "UT", those fields come from the DOS date and time, read
  // as local time and converted to UTC.
  const std::uint64_t dos =
      platform::LocalFileTimeToUtc(*DosDateTimeToFileTime(ZipEntry{}.dos_date, ZipEntry{}.dos_time)).value();
  EXPECT_EQ(item.access_time, dos);
  EXPECT_EQ(item.creation_time, dos);

  // An earlier index rewinds; a later one walks on.
  ASSERT_EQ(ReadArchiveItemInfo(reader.get(), 0, &item), R::ArchiveOk);
  EXPECT_EQ(platform::Utf16ToUtf8(item.name), "dir\\a.txt");
  EXPECT_EQ(item.attributes, 0x20u);
  EXPECT_EQ(item.write_time, dos);
  ASSERT_EQ(ReadArchiveItemInfo(reader.get(), 2, &item), R::ArchiveOk);
  // Mode 0100444 has no owner write bit, so the read-only flag 0x01 joins 0x20.
  EXPECT_EQ(item.attributes, 0x21u);
  ASSERT_EQ(ReadArchiveItemInfo(reader.get(), 3, &item), R::ArchiveOk);
  EXPECT_EQ(item.attributes & 0x10u, 0x10u) << "a trailing separator marks a folder";
  ArchiveItem again{};
  ASSERT_EQ(ReadArchiveItemInfo(reader.get(), 3, &again), R::ArchiveOk);
  // A second read of the same index must fill every byte alike, names and padding included.
  EXPECT_EQ(std::memcmp(&item, &again, sizeof item), 0);
}

TEST_F(ArchiveReaderTest, EmptyArchivesOpenWithNoItemsAndOtherFilesDoNot) {
  std::string end_record = test::BuildZip({});
  // With no entries, the archive is the 22-byte end record alone.
  ASSERT_EQ(end_record.size(), 22u);
  std::string with_comment = end_record;
  // Byte 20 is the low byte of the comment length, so the comment "abc" ends exactly at the end of
  // the file.
  with_comment[20] = 3;
  with_comment += "abc";
  for (const std::string& zip : {end_record, with_comment}) {
    auto reader = Open(zip);
    ASSERT_TRUE(reader);
    ArchiveItem item{};
    ASSERT_EQ(ReadArchiveItemInfo(reader.get(), -1, &item), R::ArchiveOk);
    EXPECT_EQ(item.index, 0);
    EXPECT_EQ(ReadArchiveItemInfo(reader.get(), 0, &item), R::ArchiveInvalidCall);
  }
  std::string comment_too_short = with_comment;
  // The comment length is now 2 while 3 bytes follow, so the length no longer reaches the end of
  // the file.
  comment_too_short[20] = 2;
  for (const std::string& not_zip :
       {std::string(), std::string("PK\x05\x06"), comment_too_short, std::string(100, 'x'), end_record.substr(0, 21)}) {
    EXPECT_FALSE(Open(not_zip)) << not_zip.size();
  }
  EXPECT_FALSE(OpenArchiveReader(test::WidePath(dir_ / "missing.zip").c_str()));
  EXPECT_FALSE(OpenArchiveReader(test::WidePath(dir_).c_str()));
  EXPECT_FALSE(OpenArchiveReader(nullptr));
}

TEST_F(ArchiveReaderTest, DamagedEntriesGiveTheirCodesWithoutLooping) {
  // The end record claims three items; the directory holds two.
  auto reader = Open(test::BuildZipClaimingCount({{"a", "1"}, {"b", "2"}}, 3));
  ASSERT_TRUE(reader);
  ArchiveItem item{};
  // Index 1 lies within the two records that exist; index 2 passes the claimed count but finds no
  // record there.
  EXPECT_EQ(ReadArchiveItemInfo(reader.get(), 1, &item), R::ArchiveOk);
  EXPECT_EQ(ReadArchiveItemInfo(reader.get(), 2, &item), R::ArchiveBadEntry);
  EXPECT_EQ(ReadArchiveItemInfo(reader.get(), 0, &item), R::ArchiveOk) << "a rewind recovers";

  ZipEntry other_local_method{"m", "data"};
  other_local_method.local_method = 0;
  // Method 12 is stored undeflated by the writer, and the reader refuses it as a bad entry.
  ZipEntry bzip2{"z", "data", 12};
  ZipEntry extra_past_end{"e", "data"};
  // The local extra length claims 0xFFFF bytes, which run past the end of the file and give a read
  // error.
  extra_past_end.local_extra_length = 0xFFFF;
  const struct {
    ZipEntry entry;
    R result;
  } cases[] = {
      {other_local_method, R::ArchiveBadEntry},        {bzip2, R::ArchiveBadEntry},
      {extra_past_end, R::ArchiveReadError},           {{std::string(260, 'n'), "data"}, R::ArchiveFileUnavailable},
      {{std::string(259, 'n'), "data"}, R::ArchiveOk},
  };
  for (const auto& c : cases) {
    auto damaged = Open(test::BuildZip({c.entry}));
    ASSERT_TRUE(damaged);
    EXPECT_EQ(ReadArchiveItemInfo(damaged.get(), 0, &item), c.result) << c.entry.name.substr(0, 10);
  }
}

TEST_F(ArchiveReaderTest, ExtractedDataMustMatchItsSizeAndCrc) {
  const std::string data = test::PatternBytes(100000);
  ZipEntry good{"good", data};
  ZipEntry stored{"stored", data, 0};
  ZipEntry described{"described", data};
  // Flag bit 3 is set while the headers still hold the true CRC and sizes, and the entry must
  // extract normally.
  described.flags = 0x8;  // sizes and CRC in a data descriptor, the central record holds them
  ZipEntry bad_crc{"crc", data};
  bad_crc.crc = 0x12345678;
  ZipEntry longer{"longer", data};
  longer.uncompressed_size = 50000;
  ZipEntry shorter{"shorter", data};
  shorter.uncompressed_size = 100001;
  ZipEntry truncated{"truncated", data};
  // The 30-byte local header plus the 1-byte name "x" put the deflated data at offset 31, so this
  // is the first 200 bytes of a full stream.
  truncated.stored_bytes = test::BuildZip({{"x", data}}).substr(31, 200);
  ZipEntry stored_short{"stored_short", data, 0};
  // The stored size stays 100000 while the declared uncompressed size is 100001.
  stored_short.uncompressed_size = 100001;
  ZipEntry not_deflate{"not_deflate", data};
  not_deflate.stored_bytes = std::string(64, '\xFF');
  const struct {
    ZipEntry entry;
    R result;
  } cases[] = {
      {good, R::ArchiveOk},
      {stored, R::ArchiveOk},
      {described, R::ArchiveOk},
      {bad_crc, R::ArchiveDataError},
      {longer, R::ArchiveDataError},
      {shorter, R::ArchiveDataError},
      {truncated, R::ArchiveDataError},
      {stored_short, R::ArchiveDataError},
      {not_deflate, R::ArchiveDataError},
  };
  for (const auto& c : cases) {
    // Testing gives extraction's verdict and writes nothing.
    auto tested = Open(test::BuildZip({c.entry}));
    ASSERT_TRUE(tested);
    EXPECT_EQ(tested->TestItem(0), c.result) << c.entry.name;
    EXPECT_FALSE(fs::exists(dir_ / "out")) << c.entry.name;
  }
  for (const auto& c : cases) {
    auto reader = Open(test::BuildZip({c.entry}));
    ASSERT_TRUE(reader);
    EXPECT_EQ(Extract(*reader, 0, c.entry.name), c.result) << c.entry.name;
    const fs::path file = dir_ / "out" / c.entry.name;
    if (c.result == R::ArchiveOk) {
      EXPECT_EQ(ReadAll(file), data) << c.entry.name;
    } else {
      // A failed extraction leaves no file at the target.
      EXPECT_FALSE(fs::exists(file)) << c.entry.name << ": what was written is removed";
    }
  }
  // Only the three ArchiveOk cases leave a file in dir_/out.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "out"), {}), 3) << "no temporary file stays";
}

TEST_F(ArchiveReaderTest, EncryptedAndOverlappingEntriesAreNotExtracted) {
  ZipEntry encrypted{"secret", "plain text"};
  encrypted.flags = 0x1;
  // The 12 bytes before the ciphertext fill the place of an encryption header in front of the
  // data.
  encrypted.stored_bytes = std::string(12, '\x33') + "ciphertext";
  ZipEntry shared{"clone", "shared data"};  // a name as long as "first"
  // The central record of "clone" points at the local header of entry 0. Its 5-character name
  // keeps the name lengths of the two headers equal, so only the shared offset tells the entries
  // apart.
  shared.share_local_header_of = 0;
  auto reader = Open(test::BuildZip({{"first", "shared data"}, shared, encrypted}));
  ASSERT_TRUE(reader);
  EXPECT_EQ(Extract(*reader, 0, "first"), R::ArchiveOk);
  EXPECT_EQ(Extract(*reader, 0, "first"), R::ArchiveOk) << "the same item again is no overlap";
  // The shared header's data already belongs to item 0, so item 1 is refused as a bad entry and
  // writes nothing.
  EXPECT_EQ(Extract(*reader, 1, "clone"), R::ArchiveBadEntry);
  EXPECT_FALSE(fs::exists(dir_ / "out" / "clone"));
  EXPECT_EQ(Extract(*reader, 2, "secret"), R::ArchiveWrongPassword);
  EXPECT_FALSE(fs::exists(dir_ / "out" / "secret"));

  auto tested = Open(test::BuildZip({{"first", "shared data"}, shared, encrypted, {"folder/", ""}}));
  ASSERT_TRUE(tested);
  EXPECT_EQ(tested->TestItem(0), R::ArchiveOk);
  EXPECT_EQ(tested->TestItem(1), R::ArchiveBadEntry);
  EXPECT_EQ(tested->TestItem(2), R::ArchiveWrongPassword);
  EXPECT_EQ(tested->TestItem(3), R::ArchiveOk) << "a folder has no data";
  // Index 4 equals the item count, and both 4 and -1 are outside the items.
  EXPECT_EQ(tested->TestItem(4), R::ArchiveInvalidCall);
  EXPECT_EQ(tested->TestItem(-1), R::ArchiveInvalidCall);
  ArchiveItem item{};
  EntryFacts facts{};
  // The facts still come out for an encrypted entry: flag bit 0 and the default method 8.
  ASSERT_EQ(tested->ReadItemFacts(2, item, facts), R::ArchiveOk);
  EXPECT_EQ(facts.flags & 0x1, 0x1u);
  EXPECT_EQ(facts.method, 8u);
}

TEST_F(ArchiveReaderTest, RelativeTargetsResolveAgainstTheDirectoryCurrentAtOpening) {
  const fs::path before = fs::current_path();
  fs::create_directories(dir_ / "first");
  fs::create_directories(dir_ / "second");
  test::WriteFile(dir_ / "a.zip", test::BuildZip({{"f.txt", "text"}, {"d/", ""}}));
  // The archive is opened while "first" is the current directory, and extraction runs after the
  // switch to "second".
  fs::current_path(dir_ / "first");
  auto reader = OpenArchiveReader(test::WidePath(dir_ / "a.zip").c_str());
  fs::current_path(dir_ / "second");
  ASSERT_TRUE(reader);
  // The target mixes backslashes and slashes, and both count as separators.
  EXPECT_EQ(ExtractArchiveItem(reader.get(), 0, KIV_WTEXT("out\\deeper/f.txt")), R::ArchiveOk);
  // The trailing backslash, with the folder item "d/", makes a directory rather than a file.
  EXPECT_EQ(ExtractArchiveItem(reader.get(), 1, KIV_WTEXT("out\\d\\")), R::ArchiveOk);
  // The directory is restored before the checks, so the paths below are built from dir_ alone.
  fs::current_path(before);
  EXPECT_EQ(ReadAll(dir_ / "first" / "out" / "deeper" / "f.txt"), "text");
  EXPECT_TRUE(fs::is_directory(dir_ / "first" / "out" / "d"));
  EXPECT_TRUE(fs::is_empty(dir_ / "second"));
}

}  // namespace
}  // namespace kiv::archive
