// UnZipAllFile, called through the built library as a host calls it, on
// archives written byte by byte and on archives made by Info-ZIP's zip.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#if !defined(_WIN32)
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

#include "KivUtils.h"
#include "support/test_files.h"
#include "support/zip_writer.h"

namespace {

namespace fs = std::filesystem;
using kiv::test::WidePath;
using kiv::test::ZipEntry;

// Reads the whole file as bytes. A file that cannot be opened gives an empty string, so a missing
// file fails a content check instead of throwing.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Judged by the owner's write bit alone.
bool IsReadOnly(const fs::path& path) {
  return (fs::status(path).permissions() & fs::perms::owner_write) == fs::perms::none;
}

// dest_ lies under dir_ but is not created here, so the tests can see whether extraction makes it.
class ArchiveExports : public kiv::test::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    dest_ = dir_ / "dest";
  }

  int Unzip(const std::string& zip) {
    // Each archive gets a new number, so none is overwritten, and its name starts with "archive",
    // which Tree leaves out.
    const fs::path archive = dir_ / ("archive" + std::to_string(++archives_) + ".zip");
    kiv::test::WriteFile(archive, zip);
    // The export returns 1 on success and 0 on failure in every test below.
    return UnZipAllFile(WidePath(dest_).c_str(), WidePath(archive).c_str());
  }

  // Everything under dir_ apart from the archives, relative, '/'-separated.
  std::set<std::string> Tree() const {
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(dir_)) {
      const std::string name = entry.path().lexically_relative(dir_).generic_string();
      // rfind at position 0 is a prefix test, so archive-not-a-zip, archive-1.zip and the numbered
      // archives are all skipped.
      if (name.rfind("archive", 0) != 0) names.insert(name);
    }
    return names;
  }

  fs::path dest_;
  int archives_ = 0;
};

// Null and empty arguments, a missing file, a file holding only the local header signature, and a
// folder given as the archive each return 0. The empty tree shows the destination was not even
// created.
TEST_F(ArchiveExports, BadArgumentsAndUnreadableArchivesReturnZeroAndWriteNothing) {
  const kiv::test::WString dest = WidePath(dest_);
  kiv::test::WriteFile(dir_ / "archive-not-a-zip", "PK\x03\x04 but nothing more");
  EXPECT_EQ(UnZipAllFile(nullptr, WidePath(dir_ / "archive-not-a-zip").c_str()), 0);
  EXPECT_EQ(UnZipAllFile(dest.c_str(), nullptr), 0);
  EXPECT_EQ(UnZipAllFile(KIV_WTEXT(""), WidePath(dir_ / "archive-not-a-zip").c_str()), 0);
  EXPECT_EQ(UnZipAllFile(dest.c_str(), KIV_WTEXT("")), 0);
  EXPECT_EQ(UnZipAllFile(dest.c_str(), WidePath(dir_ / "archive-missing.zip").c_str()), 0);
  EXPECT_EQ(UnZipAllFile(dest.c_str(), WidePath(dir_ / "archive-not-a-zip").c_str()), 0);
  EXPECT_EQ(UnZipAllFile(dest.c_str(), WidePath(dir_).c_str()), 0);
  EXPECT_TRUE(Tree().empty());
}

TEST_F(ArchiveExports, EmptyArchivesAndFoldersOnly) {
  // An archive with no items still succeeds.
  EXPECT_EQ(Unzip(kiv::test::BuildZip({})), 1);
  EXPECT_TRUE(Tree().empty()) << "an empty archive creates nothing, not even the destination";

  // Three levels that do not exist yet: the export creates the whole chain.
  dest_ = dir_ / "not" / "there" / "yet";
  ZipEntry flagged("flagged", "", 0);
  // 0x10 is the MS-DOS directory attribute in the low byte of the external attributes. This name
  // has no trailing separator, so the attribute alone marks it as a folder.
  flagged.external_attributes = 0x10;
  // Java and many other writers mark folders by the trailing separator only.
  ZipEntry unflagged("a/b/c/", "", 0);
  unflagged.external_attributes = 0;
  // Four ways to mark a folder: the attribute, a trailing '/', a Unix mode with the directory type
  // bits (040755), and a trailing backslash, which also serves as a separator.
  EXPECT_EQ(Unzip(kiv::test::BuildZip({flagged, unflagged, ZipEntry::Unix("unix", "", 040755), {"back\\slash\\", ""}})),
            1);
  // Tree walks from dir_, so every parent on the chain is listed.
  EXPECT_EQ(Tree(), (std::set<std::string>{"not", "not/there", "not/there/yet", "not/there/yet/flagged",
                                           "not/there/yet/a", "not/there/yet/a/b", "not/there/yet/a/b/c",
                                           "not/there/yet/unix", "not/there/yet/back", "not/there/yet/back/slash"}));
  for (const char* folder : {"flagged", "a/b/c", "unix", "back/slash"}) EXPECT_TRUE(fs::is_directory(dest_ / folder));
}

TEST_F(ArchiveExports, FilesLandInNestedFoldersAndReplaceWritableOnes) {
  // 300000 bytes, written once with the default method and once with method 0 (stored).
  const std::string big = kiv::test::PatternBytes(300000);
  fs::create_directories(dest_ / "x");
  // The old file is longer than the new text, so reading back exactly "new" shows it was replaced,
  // not overwritten in place.
  kiv::test::WriteFile(dest_ / "x" / "old.txt", "to be replaced by something longer");
  EXPECT_EQ(Unzip(kiv::test::BuildZip(
                {{"x/old.txt", "new"}, {"x/y/z/deep.bin", big}, {"stored.bin", big, 0}, {"empty.txt", "", 0}})),
            1);
  EXPECT_EQ(ReadAll(dest_ / "x" / "old.txt"), "new");
  EXPECT_EQ(ReadAll(dest_ / "x" / "y" / "z" / "deep.bin"), big);
  EXPECT_EQ(ReadAll(dest_ / "stored.bin"), big);
  // An empty item still gives a file, of size 0.
  EXPECT_TRUE(fs::exists(dest_ / "empty.txt"));
  EXPECT_EQ(fs::file_size(dest_ / "empty.txt"), 0u);
  EXPECT_EQ(Tree(), (std::set<std::string>{"dest", "dest/x", "dest/x/old.txt", "dest/x/y", "dest/x/y/z",
                                           "dest/x/y/z/deep.bin", "dest/stored.bin", "dest/empty.txt"}))
      << "no temporary file stays";
}

TEST_F(ArchiveExports, ClimbingAndAbsoluteNamesLandInsideTheDestination) {
  // Going by the expected tree: leading "..", drive letters and root separators are dropped,
  // "a/.." leaves no folder "a", and backslashes count as separators. Every item still succeeds.
  EXPECT_EQ(Unzip(kiv::test::BuildZip({{"../evil1.txt", "1"},
                                       {"a/../../evil2.txt", "2"},
                                       {"C:\\evil3.txt", "3"},
                                       {"\\evil4.txt", "4"},
                                       {"/abs/evil5.txt", "5"},
                                       {"..\\..\\evil6.txt", "6"}})),
            1);
  EXPECT_EQ(Tree(), (std::set<std::string>{"dest", "dest/evil1.txt", "dest/evil2.txt", "dest/evil3.txt",
                                           "dest/evil4.txt", "dest/abs", "dest/abs/evil5.txt", "dest/evil6.txt"}));
}

TEST_F(ArchiveExports, RefusedNamesEndTheRunAndNothingLeavesTheDestination) {
  // Names refused: ".." alone or at the end, "...", a segment ".. " with a trailing space, any ':'
  // in a name, and device names such as CON, NUL, AUX, COM1, LPT9 and PRN in any case, whether
  // alone, with extensions or as a folder.
  for (const char* refused : {"a/..", "..", "sub/.. /x.txt", "...", "CON", "nul.txt", "d/AUX.tar.gz", "COM1",
                              "lpt9.log", "prn/inner.txt", "f.txt:stream", "y/x:z.txt"}) {
    // Each name starts from an empty destination.
    fs::remove_all(dest_);
    EXPECT_EQ(Unzip(kiv::test::BuildZip({{"before.txt", "b"}, {refused, "r"}, {"after.txt", "a"}})), 0) << refused;
    // Only the item before the refused one exists: the run stops there, and nothing lands outside
    // dest.
    EXPECT_EQ(Tree(), (std::set<std::string>{"dest", "dest/before.txt"})) << refused;
  }
}

// A folder that stands in the destination as a link leads wherever the link
// points: a name through it is refused as names that climb out are. Wine
// makes no links itself but shows a Unix symbolic link to a folder as a
// reparse point: there the build makes them (tests/exports/make_folder_links.sh).
class FolderLinks : public ArchiveExports {
 protected:
  void SetUp() override {
    ArchiveExports::SetUp();
#if defined(_WIN32)
    // On Windows the build makes the links, so the fixture uses that folder as it is.
    root_ = KIV_TEST_FOLDER_LINKS;
#else
    root_ = dir_ / "links";
    // Elsewhere the script builds the links under this test's folder; a failing script ends the
    // test in SetUp.
    ASSERT_EQ(std::system(("bash " KIV_TEST_FOLDER_LINKS_SCRIPT " '" + root_.string() + "'").c_str()), 0);
#endif
    dest_ = root_ / "dest";
  }
  // Everything below `folder`, relative, '/'-separated, links not followed.
  static std::set<std::string> Below(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
      names.insert(entry.path().lexically_relative(folder).generic_string());
    }
    return names;
  }
  fs::path root_;
};

TEST_F(FolderLinks, NamesThroughALinkBelowTheDestinationAreRefused) {
  // Snapshots taken before any call; each round must leave both as they were, apart from
  // first.txt.
  const std::set<std::string> outside = Below(root_ / "outside");
  const std::set<std::string> dest = Below(dest_);
  // Going by the expectations, sub and real/deeper lead out through links. The names reach them
  // with a backslash, a leading "./", a doubled separator, a new folder below, or as folder
  // entries with a trailing '/'.
  for (const char* name : {"sub/x.txt", "sub\\x.txt", "sub/new/x.txt", "sub/new/", "sub/", "./sub/x.txt", "sub//x.txt",
                           "real/deeper/x.txt", "real/deeper/"}) {
    SCOPED_TRACE(name);
    // first.txt is written, the name through the link is refused, and after.txt is never reached,
    // hence 0.
    EXPECT_EQ(Unzip(kiv::test::BuildZip({{"first.txt", "1"}, {name, "x"}, {"after.txt", "a"}})), 0);
    EXPECT_EQ(Below(root_ / "outside"), outside) << "nothing written through the link";
    std::set<std::string> expected = dest;
    expected.insert("first.txt");
    EXPECT_EQ(Below(dest_), expected);
    // Removed so the next round compares against the same snapshot.
    fs::remove(dest_ / "first.txt");
  }
  // A name beside the link, or the link's name as a file, stays inside.
  EXPECT_EQ(Unzip(kiv::test::BuildZip({{"sub.txt", "beside"}, {"real/file.txt", "inside"}})), 1);
  EXPECT_EQ(ReadAll(dest_ / "real" / "file.txt"), "inside");
  EXPECT_EQ(Below(root_ / "outside"), outside);
}

TEST_F(FolderLinks, TheDestinationItselfMayBeOrLieUnderALink) {
  // First the destination is itself a link, then a folder under that link. Both are accepted,
  // since only links below the destination are refused.
  for (const fs::path& linked : {root_ / "linked-dest", root_ / "linked-dest" / "inner"}) {
    SCOPED_TRACE(linked.string());
    dest_ = linked;
    EXPECT_EQ(Unzip(kiv::test::BuildZip({{"a/b.txt", "through the destination's link"}})), 1);
    EXPECT_EQ(ReadAll(linked / "a" / "b.txt"), "through the destination's link");
  }
  // The file written through the link lands in real-dest, the folder the link leads to.
  EXPECT_EQ(ReadAll(root_ / "real-dest" / "inner" / "a" / "b.txt"), "through the destination's link");
}

TEST_F(ArchiveExports, NamesAndPathsThatDoNotFitAreRefusedNotCut) {
  // dest + '\' + name: 259 units fit, 260 do not.
  const std::size_t room = 259 - WidePath(dest_).size() - 1;
  // Guards against a temporary folder so long that too few units are left for the names.
  ASSERT_GT(room, 20u);
  const std::string fits(room, 'f');
  const std::string too_long(room + 1, 'g');
  // The fitting item is written, the long one ends the run, and the tree shows no cut-down file.
  EXPECT_EQ(Unzip(kiv::test::BuildZip({{fits, "fits"}, {too_long, "x"}, {"after.txt", "a"}})), 0);
  EXPECT_EQ(ReadAll(dest_ / fits), "fits");
  EXPECT_EQ(Tree(), (std::set<std::string>{"dest", "dest/" + fits}));

  fs::remove_all(dest_);
  // The very first item is refused, so not even the destination is created.
  EXPECT_EQ(Unzip(kiv::test::BuildZip({{std::string(300, 'n'), "x"}, {"after.txt", "a"}})), 0);
  EXPECT_TRUE(Tree().empty());
}

TEST_F(ArchiveExports, UnixModesAndTimesFromTheArchiveAreApplied) {
  // 0100644 is a regular file writable by its owner; 0100444 below is one that is read-only for
  // everyone.
  ZipEntry early = ZipEntry::Unix("early.txt", "e", 0100644);
  // 1000000000 seconds after the Unix epoch.
  early.local_extra = kiv::test::ExtendedTimestampBlock(1000000000, std::nullopt, std::nullopt);
  ZipEntry late = ZipEntry::Unix("late.txt", "l", 0100444);
  // An unrelated block of 300 bytes under ID 0x7875 comes first, so the timestamp has to be found
  // behind it.
  late.local_extra = kiv::test::ExtraBlock(0x7875, 300) +
                     kiv::test::ExtendedTimestampBlock(1000000000 + 86400, std::nullopt, std::nullopt);
  EXPECT_EQ(Unzip(kiv::test::BuildZip({early, late})), 1);
  EXPECT_FALSE(IsReadOnly(dest_ / "early.txt"));
  EXPECT_TRUE(IsReadOnly(dest_ / "late.txt"));
  // Exactly the one day between the two archive times, so both times came from the archive.
  EXPECT_EQ(fs::last_write_time(dest_ / "late.txt") - fs::last_write_time(dest_ / "early.txt"), std::chrono::hours(24));
  // 2001 is long before this file was written.
  kiv::test::WriteFile(dir_ / "now", "");
  // The gap above is not merely relative: the earlier file is more than twenty years older than
  // one written now.
  EXPECT_GT(fs::last_write_time(dir_ / "now") - fs::last_write_time(dest_ / "early.txt"),
            std::chrono::hours(24 * 365 * 20));
}

TEST_F(ArchiveExports, AnExtendedTimestampTooSmallForItsFlagsYieldsNoTimes) {
  // A block of 12 bytes, then a "UT" block of data size 0 whose flag byte,
  // outside the block, promises all three times: the field ends there.
  ZipEntry empty_block("empty-block.txt", "e");
  empty_block.local_extra = kiv::test::ExtraBlock(0x0001, 12) + std::string("UT\0\0\x07", 5);
  EXPECT_EQ(Unzip(kiv::test::BuildZip({{"plain.txt", "p"}, empty_block})), 1);
  EXPECT_EQ(ReadAll(dest_ / "empty-block.txt"), "e");
  // The item is still extracted, and its time matches plain.txt's, which has no extended
  // timestamp, so the truncated block gave no time.
  EXPECT_EQ(fs::last_write_time(dest_ / "empty-block.txt"), fs::last_write_time(dest_ / "plain.txt"));
}

TEST_F(ArchiveExports, AReadOnlyFileInTheWayEndsTheRun) {
  fs::create_directories(dest_);
  kiv::test::WriteFile(dest_ / "locked.txt", "keep");
  // Removing every write bit makes the file read-only for its owner too.
  fs::permissions(dest_ / "locked.txt", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  // first.txt is written, locked.txt is refused, and after.txt never comes.
  EXPECT_EQ(Unzip(kiv::test::BuildZip({{"first.txt", "1"}, {"locked.txt", "new"}, {"after.txt", "a"}})), 0);
  EXPECT_EQ(ReadAll(dest_ / "locked.txt"), "keep");
  EXPECT_EQ(Tree(), (std::set<std::string>{"dest", "dest/first.txt", "dest/locked.txt"}));
}

#if !defined(_WIN32)
// The replacement belongs to the user who extracts: a set-ID bit of the old
// file would make the archive's bytes run with rights its owner gave.
TEST_F(ArchiveExports, SetIdBitsOfAnotherOwnersFileDoNotPassToTheArchivesBytes) {
  // A user ID other than the test's. Giving files to it needs privilege, hence the skip below.
  constexpr uid_t kOther = 12345;
  struct Case {
    uid_t uid;
    gid_t gid;
    unsigned mode;
    unsigned kept;  // the mode after extraction
  };
  const uid_t me = ::geteuid();
  const gid_t my_group = ::getegid();
  // Set-user-ID stays only when the old file belonged to the extracting user, and set-group-ID
  // only when its group was the extracting user's; the 0755 bits stay in every case.
  const Case cases[] = {
      {kOther, kOther, 04755, 0755},     // another user's set-user-ID file
      {kOther, kOther, 02755, 0755},     // set-group-ID
      {kOther, kOther, 06755, 0755},     // both
      {me, kOther, 06755, 04755},        // only the group changes
      {kOther, my_group, 06755, 02755},  // only the owner changes
      {me, my_group, 06755, 06755},      // the extracting user's own file
  };
  fs::create_directories(dest_);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.uid << ":" << c.gid << " " << std::oct << c.mode);
    const fs::path tool = dest_ / "tool";
    kiv::test::WriteFile(tool, "old tool");
    // GTEST_SKIP returns from the test body, so the remaining cases do not run either.
    if (::chown(tool.c_str(), c.uid, c.gid) != 0) GTEST_SKIP() << "files cannot be given away here";
    ASSERT_EQ(::chmod(tool.c_str(), c.mode), 0);
    EXPECT_EQ(Unzip(kiv::test::BuildZip({{"tool", "archive's tool"}})), 1);
    struct stat info;
    ASSERT_EQ(::stat(tool.c_str(), &info), 0);
    EXPECT_EQ(ReadAll(tool), "archive's tool");
    // Owner and group become the extracting user's, whatever they were before.
    EXPECT_EQ(info.st_uid, me);
    EXPECT_EQ(info.st_gid, my_group);
    // 07777 keeps the permission and set-ID bits and drops the file type.
    EXPECT_EQ(info.st_mode & 07777, c.kept);
  }
  EXPECT_EQ(Tree(), (std::set<std::string>{"dest", "dest/tool"}));
}
#endif

TEST_F(ArchiveExports, CorruptedEncryptedAndOverlappingItemsEndTheRun) {
  const std::string data = kiv::test::PatternBytes(5000);
  ZipEntry bad_crc("bad.bin", data);
  // A CRC of 0 does not match the data.
  bad_crc.crc = 0;
  ZipEntry bigger("bigger.bin", data);
  // Declares 1000 bytes while 5000 come out.
  bigger.uncompressed_size = 1000;
  ZipEntry encrypted("secret.txt", "plain");
  encrypted.flags = 1;
  // Flag bit 0 marks encryption; the 12 bytes stand where the encryption header goes, before the
  // ciphertext.
  encrypted.stored_bytes = std::string(12, '\x01') + "cipher";
  ZipEntry copy("copyyy.bin", data);  // as long as "shared.bin"
  // Its directory record points at the local header of item 1, shared.bin, so the two items
  // overlap.
  copy.share_local_header_of = 1;
  for (const ZipEntry& failing : {bad_crc, bigger, encrypted, copy}) {
    // Into a new destination, then over a file of the failing item's name
    // with a content, permissions and write time of its own: what was
    // written is removed, and the old file stays exactly as it was.
    for (const bool file_in_place : {false, true}) {
      fs::remove_all(dest_);
      fs::create_directories(dest_);
      const fs::path target = dest_ / failing.name;
      fs::file_time_type old_time;
      if (file_in_place) {
        kiv::test::WriteFile(target, "old content");
        // The old file is moved back 400 days and loses group write and others read, so any
        // rewrite or reset of its time or permissions would show.
        fs::last_write_time(target, fs::last_write_time(target) - std::chrono::hours(24 * 400));
        fs::permissions(target, fs::perms::group_write | fs::perms::others_read, fs::perm_options::remove);
        old_time = fs::last_write_time(target);
      }
      // Read even when no file is there; it is compared only when one was.
      const fs::perms old_permissions = fs::status(target).permissions();
      // The failing item comes third: first.txt and shared.bin are written, it fails, and
      // after.txt never comes.
      EXPECT_EQ(Unzip(kiv::test::BuildZip({{"first.txt", "1"}, {"shared.bin", data}, failing, {"after.txt", "a"}})), 0);
      std::set<std::string> tree = {"dest", "dest/first.txt", "dest/shared.bin"};
      if (file_in_place) {
        tree.insert("dest/" + failing.name);
        EXPECT_EQ(ReadAll(target), "old content") << failing.name;
        EXPECT_EQ(fs::last_write_time(target), old_time) << failing.name;
        EXPECT_EQ(fs::status(target).permissions(), old_permissions) << failing.name;
      }
      EXPECT_EQ(Tree(), tree) << failing.name << " " << file_in_place;
    }
  }
  // An end record that counts more items than the directory holds.
  fs::remove_all(dest_);
  // Two records while the end record claims three: both items are extracted, then the missing
  // third fails the call.
  EXPECT_EQ(Unzip(kiv::test::BuildZipClaimingCount({{"a.txt", "a"}, {"b.txt", "b"}}, 3)), 0);
  EXPECT_EQ(Tree(), (std::set<std::string>{"dest", "dest/a.txt", "dest/b.txt"}));
}

TEST_F(ArchiveExports, AnArchiveDeclaringMoreThanTheFreeSpaceIsRefusedWhole) {
  // 4,096 items of 4 GiB each, as their records say: 16 TiB in 300 KB.
  std::vector<ZipEntry> entries = {{"first.txt", "fits"}};
  for (int i = 0; i < 4096; ++i) {
    ZipEntry huge("huge" + std::to_string(i), "x");
    // The largest size a 32-bit field holds, declared only: each item really holds one byte.
    huge.uncompressed_size = 0xFFFFFFFFu;
    entries.push_back(huge);
  }
  // Checked after the entries are built; the skip fires only on a volume with that much room.
  if (fs::space(dir_).available >= 4096 * 0xFFFFFFFFull) GTEST_SKIP() << "a volume of more than 16 TiB free";
  EXPECT_EQ(Unzip(kiv::test::BuildZip(entries)), 0);
  EXPECT_TRUE(Tree().empty()) << "not even the destination";
}

#if !defined(_WIN32)
// A tmpfs of 64 KiB, where every file takes at least a page of 4 KiB
// whatever its declared size: an archive can pass the check of its declared
// sizes and still fill the volume.
class ArchiveOnSmallVolume : public ArchiveExports {
 protected:
  void SetUp() override {
    ArchiveExports::SetUp();
    volume_ = dir_ / "volume";
    fs::create_directories(volume_);
    // Mounting needs privilege. Without it the test is skipped, and mounted_ stays false so
    // TearDown leaves the folder alone.
    if (::mount("tmpfs", volume_.c_str(), "tmpfs", 0, "size=64k") != 0) {
      GTEST_SKIP() << "no tmpfs can be mounted here: " << std::strerror(errno);
    }
    mounted_ = true;
    dest_ = volume_ / "dest";
  }
  void TearDown() override {
    // Unmounted before the base TearDown runs; MNT_DETACH detaches the mount even while it is
    // busy.
    if (mounted_) ::umount2(volume_.c_str(), MNT_DETACH);
    ArchiveExports::TearDown();
  }

  std::set<std::string> VolumeTree() const {
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(volume_)) {
      names.insert(entry.path().lexically_relative(volume_).generic_string());
    }
    return names;
  }

  fs::path volume_;
  bool mounted_ = false;
};

TEST_F(ArchiveOnSmallVolume, DeclaredSizesAreCheckedAgainstTheFreeSpace) {
  const std::uintmax_t free = fs::space(volume_).available;
  // An empty tmpfs of size=64k reports 65536 bytes free, and the sizes below depend on it.
  ASSERT_EQ(free, 65536u);
  // 1 + 65536 declared bytes exceed the 65536 free by one, so the archive is refused before
  // anything is written.
  EXPECT_EQ(Unzip(kiv::test::BuildZip({{"a.txt", "a"}, {"all.bin", kiv::test::PatternBytes(free)}})), 0)
      << "one byte more than the volume holds";
  EXPECT_TRUE(VolumeTree().empty());
  // 65536 declared bytes equal the free space and pass.
  EXPECT_EQ(Unzip(kiv::test::BuildZip({{"all.bin", kiv::test::PatternBytes(free)}})), 1) << "exactly what it holds";
  EXPECT_EQ(VolumeTree(), (std::set<std::string>{"dest", "dest/all.bin"}));
}

TEST_F(ArchiveOnSmallVolume, AWriteThatFillsTheDiskEndsTheRunAndRemovesItsFile) {
  // Ten files of 100 bytes take ten of the sixteen pages: the 28 KiB item
  // after them does not fit, whether it is new or replaces a small file.
  const std::string old_content = "old content";
  // 28672 bytes take seven pages, more than the six left after the ten small files.
  const std::string new_content = kiv::test::PatternBytes(28672);
  for (const bool file_in_place : {false, true}) {
    fs::remove_all(dest_);
    fs::create_directories(dest_);
    std::set<std::string> tree = {"dest", "dest/small"};
    std::vector<ZipEntry> entries;
    for (int i = 0; i < 10; ++i) {
      // Declared sizes total 1000 + 28672 + 1 bytes, far below the free space, so only the writing
      // itself can fail.
      entries.push_back({"small/" + std::to_string(i) + ".txt", std::string(100, 's')});
      tree.insert("dest/small/" + std::to_string(i) + ".txt");
    }
    entries.push_back({"big.bin", new_content});
    entries.push_back({"after.txt", "a"});
    fs::file_time_type old_time;
    if (file_in_place) {
      kiv::test::WriteFile(dest_ / "big.bin", old_content);
      fs::last_write_time(dest_ / "big.bin", fs::last_write_time(dest_ / "big.bin") - std::chrono::hours(24 * 400));
      old_time = fs::last_write_time(dest_ / "big.bin");
      tree.insert("dest/big.bin");
    }
    // big.bin's write fails for lack of space and its partial file is gone; in the second round
    // the old big.bin remains with its content and time.
    EXPECT_EQ(Unzip(kiv::test::BuildZip(entries)), 0) << file_in_place;
    EXPECT_EQ(VolumeTree(), tree) << file_in_place;
    for (int i = 0; i < 10; ++i) EXPECT_EQ(ReadAll(dest_ / "small" / (std::to_string(i) + ".txt")), std::string(100, 's'));
    if (file_in_place) {
      EXPECT_EQ(ReadAll(dest_ / "big.bin"), old_content);
      EXPECT_EQ(fs::last_write_time(dest_ / "big.bin"), old_time);
    }
  }
}
#endif

TEST_F(ArchiveExports, ManyRecordsSharingOneLocalFileExtractItOnce) {
  // A payload of 1 MiB of 'z'.
  std::vector<ZipEntry> entries = {{"payload.bin", std::string(1 << 20, 'z')}};
  for (int i = 0; i < 1000; ++i) {
    // Names of the payload's length, so that only the overlap gives them away.
    ZipEntry copy("copy" + std::to_string(1000 + i).substr(1) + ".bin", "");
    // Every copy's record points at the local header of item 0.
    copy.share_local_header_of = 0;
    entries.push_back(copy);
  }
  // The payload is written once, the first copy that overlaps it ends the run, and no copy reaches
  // the disk.
  EXPECT_EQ(Unzip(kiv::test::BuildZip(entries)), 0);
  EXPECT_EQ(Tree(), (std::set<std::string>{"dest", "dest/payload.bin"}));
}

TEST_F(ArchiveExports, NamesAreUtf8WhateverTheirFlagsSay) {
  // The second name's bytes 0x81 and 0x82 are not valid UTF-8. Each becomes U+FFFD (EF BF BD), as
  // the expected name below shows, instead of being read as CP437.
  EXPECT_EQ(Unzip(kiv::test::BuildZip({{"\xE4\xB8\xAD\xE6\x96\x87.txt", "utf-8"}, {"\x81\x82.txt", "cp437"}})), 1);
  EXPECT_EQ(ReadAll(dest_ / fs::u8path("\xE4\xB8\xAD\xE6\x96\x87.txt")), "utf-8");
  EXPECT_EQ(ReadAll(dest_ / fs::u8path("\xEF\xBF\xBD\xEF\xBF\xBD.txt")), "cp437");

  // The destination's name outside ASCII too ("目标"), whatever the ANSI code
  // page: paths stay wide all the way to the system.
  const fs::path chinese = dir_ / fs::u8path("\xE7\x9B\xAE\xE6\xA0\x87");
  // Written directly rather than through Unzip, because the destination is not dest_.
  kiv::test::WriteFile(dir_ / "chinese.zip", kiv::test::BuildZip({{"\xE4\xB8\xAD/\xE6\x96\x87.txt", "nested"}}));
  EXPECT_EQ(UnZipAllFile(WidePath(chinese).c_str(), WidePath(dir_ / "chinese.zip").c_str()), 1);
  EXPECT_EQ(ReadAll(chinese / fs::u8path("\xE4\xB8\xAD") / fs::u8path("\xE6\x96\x87.txt")), "nested");
}

TEST_F(ArchiveExports, ARelativeDestinationIsTakenFromTheCurrentDirectory) {
  const fs::path before = fs::current_path();
  kiv::test::WriteFile(dir_ / "archive.zip", kiv::test::BuildZip({{"in/f.txt", "f"}}));
  fs::current_path(dir_);
  // A relative destination with a backslash and a relative archive, both resolved against the
  // working directory set just before.
  const int result = UnZipAllFile(KIV_WTEXT("relative\\dest"), KIV_WTEXT("archive.zip"));
  // The working directory is process-wide, so it is restored before the checks.
  fs::current_path(before);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(ReadAll(dir_ / "relative" / "dest" / "in" / "f.txt"), "f");
}

TEST_F(ArchiveExports, ConcurrentCallsKeepToTheirOwnArchives) {
  const std::string first = kiv::test::PatternBytes(200000);
  const std::string second(150000, 's');
  kiv::test::WriteFile(dir_ / "archive-1.zip", kiv::test::BuildZip({{"a/one.bin", first}, {"a/b/", ""}}));
  kiv::test::WriteFile(dir_ / "archive-2.zip", kiv::test::BuildZip({{"two.bin", second, 0}, {"c/d.txt", "d"}}));
  // Each round of each thread writes into a destination of its own, so only state shared inside
  // the library could mix the two archives.
  const auto extract = [&](int archive, int rounds) {
    for (int round = 0; round < rounds; ++round) {
      const fs::path dest = dir_ / ("dest" + std::to_string(archive) + "-" + std::to_string(round));
      const fs::path zip = dir_ / ("archive-" + std::to_string(archive) + ".zip");
      // ADD_FAILURE records the failure without leaving the thread.
      if (UnZipAllFile(WidePath(dest).c_str(), WidePath(zip).c_str()) != 1) ADD_FAILURE() << dest;
    }
  };
  // Ten rounds on each of two threads at once.
  std::thread one(extract, 1, 10);
  std::thread two(extract, 2, 10);
  one.join();
  two.join();
  for (int round = 0; round < 10; ++round) {
    const std::string suffix = "-" + std::to_string(round);
    EXPECT_EQ(ReadAll(dir_ / ("dest1" + suffix) / "a" / "one.bin"), first) << round;
    EXPECT_TRUE(fs::is_directory(dir_ / ("dest1" + suffix) / "a" / "b")) << round;
    EXPECT_EQ(ReadAll(dir_ / ("dest2" + suffix) / "two.bin"), second) << round;
    EXPECT_EQ(ReadAll(dir_ / ("dest2" + suffix) / "c" / "d.txt"), "d") << round;
  }
}

TEST_F(ArchiveExports, ArchivesMadeByInfoZip) {
  // A folder of archives made with Info-ZIP's zip, its path given by the build.
  const fs::path fixtures = KIV_TEST_ZIP_FIXTURES;
  EXPECT_EQ(UnZipAllFile(WidePath(dest_).c_str(), WidePath(fixtures / "infozip.zip").c_str()), 1);
  EXPECT_TRUE(fs::is_directory(dest_ / "top" / "sub"));
  EXPECT_EQ(ReadAll(dest_ / "top" / "plain.txt"), "plain text\n");
  EXPECT_FALSE(IsReadOnly(dest_ / "top" / "plain.txt"));
  EXPECT_TRUE(IsReadOnly(dest_ / "top" / "locked.txt"));
  EXPECT_EQ(fs::last_write_time(dest_ / "top" / "later.txt") - fs::last_write_time(dest_ / "top" / "plain.txt"),
            std::chrono::hours(24));

  const fs::path mixed = dir_ / "mixed";
  // first.txt comes out; second.txt, the encrypted item, stops the run with 0, and third.txt,
  // after it, is never written.
  EXPECT_EQ(UnZipAllFile(WidePath(mixed).c_str(), WidePath(fixtures / "mixed-encryption.zip").c_str()), 0);
  EXPECT_EQ(ReadAll(mixed / "first.txt"), "first\n");
  EXPECT_FALSE(fs::exists(mixed / "second.txt")) << "encrypted";
  EXPECT_FALSE(fs::exists(mixed / "third.txt")) << "after the encrypted item";
}

}  // namespace
