#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "support/test_files.h"
#include "support/unprivileged.h"

#if !defined(_WIN32)
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kiv::platform {
namespace {

namespace fs = std::filesystem;

class ReplaceFileTest : public test::TempDirTest {
 protected:
  bool Replace(const fs::path& path, std::string_view bytes) {
    return ReplaceFileAtomically(test::WidePath(path).c_str(), bytes);
  }
  std::string Content(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::size_t EntriesInDir() { return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir_), {})); }
};

TEST_F(ReplaceFileTest, CreatesAndReplacesLeavingNoTemporaryFile) {
  ASSERT_TRUE(Replace(dir_ / "list.xml", "first"));
  EXPECT_EQ(Content(dir_ / "list.xml"), "first");
  const std::string large(300000, 'x');
  ASSERT_TRUE(Replace(dir_ / "list.xml", large));
  EXPECT_EQ(Content(dir_ / "list.xml"), large);
  ASSERT_TRUE(Replace(dir_ / "list.xml", ""));
  EXPECT_EQ(Content(dir_ / "list.xml"), "");
  EXPECT_EQ(EntriesInDir(), 1u);
}

TEST_F(ReplaceFileTest, BackslashSeparates) {
  ASSERT_TRUE(ReplaceFileAtomically((test::WidePath(dir_) + KIV_WTEXT("\\list.xml")).c_str(), "x"));
  EXPECT_EQ(Content(dir_ / "list.xml"), "x");
}

TEST_F(ReplaceFileTest, FailuresLeaveEverythingAsItWas) {
  fs::create_directory(dir_ / "sub");
  test::WriteFile(dir_ / "locked.xml", "old");
  fs::permissions(dir_ / "locked.xml", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);

  EXPECT_FALSE(Replace(dir_ / "sub", "new"));                   // a directory
  EXPECT_FALSE(Replace(dir_ / "missing" / "list.xml", "new"));  // no such directory
  EXPECT_FALSE(Replace(dir_ / "locked.xml", "new"));            // read-only, even to root
  EXPECT_FALSE(ReplaceFileAtomically(nullptr, "new"));

  EXPECT_TRUE(fs::is_directory(dir_ / "sub"));
  EXPECT_TRUE(fs::is_empty(dir_ / "sub"));
  EXPECT_EQ(Content(dir_ / "locked.xml"), "old");
  EXPECT_FALSE(fs::exists(dir_ / "missing"));
  EXPECT_EQ(EntriesInDir(), 2u);
  fs::permissions(dir_ / "locked.xml", fs::perms::owner_write, fs::perm_options::add);
}

// The new file is written beside the old one under a name of its own, which
// must fit wherever the old name fits: 255 units is the longest name of a
// folder entry.
TEST_F(ReplaceFileTest, TheLongestNameIsReplacedToo) {
  const fs::path file = dir_ / std::string(255, 'n');
  ASSERT_TRUE(Replace(file, "first"));
  ASSERT_TRUE(Replace(file, "second"));
  EXPECT_EQ(Content(file), "second");
  EXPECT_EQ(EntriesInDir(), 1u);
}

#if !defined(_WIN32)
TEST_F(ReplaceFileTest, TheReplacedFileKeepsItsPermissions) {
  for (const fs::perms mode : {fs::perms(0600), fs::perms(0640), fs::perms(0664), fs::perms(0750)}) {
    test::WriteFile(dir_ / "list.xml", "old");
    fs::permissions(dir_ / "list.xml", mode);
    ASSERT_TRUE(Replace(dir_ / "list.xml", "new"));
    EXPECT_EQ(Content(dir_ / "list.xml"), "new");
    EXPECT_EQ(static_cast<int>(fs::status(dir_ / "list.xml").permissions()), static_cast<int>(mode));
  }
}

// A writer who cannot give the file its old owner makes it its own: the
// set-ID bits would let the new bytes run with that writer's rights, given
// by the old file's owner. (The system clears them when such a writer
// writes into the file, but an empty file is never written into.)
TEST_F(ReplaceFileTest, SetIdBitsStayOnlyWithTheOldOwner) {
  const fs::path file = dir_ / "list.xml";
  for (const auto& [mode, content] : {std::pair{04777u, ""}, {02777u, ""}, {06777u, ""}, {06777u, "new"}}) {
    SCOPED_TRACE(testing::Message() << std::oct << mode << " '" << content << "'");
    test::WriteFile(file, "old");
    ASSERT_EQ(::chown(file.c_str(), 0, 0), 0);
    ASSERT_EQ(::chmod(file.c_str(), mode), 0);
    fs::permissions(dir_, fs::perms::all);
    const test::WString path = test::WidePath(file);
    const auto status =
        test::ExitStatusWithoutPrivileges([&] { return ReplaceFileAtomically(path.c_str(), content) ? 0 : 1; });
    ASSERT_TRUE(status) << "no user without privileges";
    ASSERT_EQ(*status, 0);
    struct stat info;
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, test::kNobody);
    EXPECT_EQ(info.st_mode & 07777, 0777u);
    EXPECT_EQ(Content(file), content);

    // Root gives the old owner back, and with it the bits.
    ASSERT_TRUE(Replace(file, "root's"));
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, test::kNobody);
    EXPECT_EQ(info.st_mode & 07777, 0777u);
    ASSERT_EQ(::chmod(file.c_str(), mode), 0);
    ASSERT_TRUE(Replace(file, "again"));
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, mode);
    EXPECT_EQ(EntriesInDir(), 1u);
  }
}

// Replacing a symbolic link writes the file it points to, through any
// number of links, and the links stay as they were.
TEST_F(ReplaceFileTest, ALinkStaysALinkAndItsFileIsReplaced) {
  struct LinkCase {
    const char* what;
    std::vector<std::pair<std::string, std::string>> links;  // made in order: name, what it points to
    const char* file;                                        // the file written in the end, under dir_
  };
  const std::string absolute = (dir_ / "sub" / "real.xml").string();
  const LinkCase cases[] = {
      {"beside its file", {{"list.xml", "real.xml"}}, "real.xml"},
      {"into another folder", {{"list.xml", "sub/real.xml"}}, "sub/real.xml"},
      {"absolute", {{"list.xml", absolute}}, "sub/real.xml"},
      {"to a link in another folder", {{"sub/next.xml", "real.xml"}, {"list.xml", "sub/next.xml"}}, "sub/real.xml"},
      {"to a file not made yet", {{"list.xml", "sub/new.xml"}}, "sub/new.xml"},
  };
  for (const LinkCase& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "sub");
    test::WriteFile(dir_ / "real.xml", "old");
    test::WriteFile(dir_ / "sub" / "real.xml", "old");
    for (const auto& [name, target] : c.links) fs::create_symlink(target, dir_ / name);

    ASSERT_TRUE(Replace(dir_ / "list.xml", "new"));
    EXPECT_EQ(Content(dir_ / c.file), "new");
    for (const auto& [name, target] : c.links) {
      ASSERT_TRUE(fs::is_symlink(dir_ / name)) << name;
      EXPECT_EQ(fs::read_symlink(dir_ / name), target) << name;
    }
    // Nothing else changed, and no temporary file is left.
    for (const char* other : {"real.xml", "sub/real.xml"}) {
      if (std::string(other) != c.file) {
        EXPECT_EQ(Content(dir_ / other), "old") << other;
      }
    }
    const std::size_t files = static_cast<std::size_t>(std::distance(fs::recursive_directory_iterator(dir_), {}));
    EXPECT_EQ(files, 3 + c.links.size() + (std::string(c.file) == "sub/new.xml" ? 1 : 0));
  }
}

TEST_F(ReplaceFileTest, ALoopOfLinksIsRefused) {
  fs::create_symlink("b.xml", dir_ / "a.xml");
  fs::create_symlink("a.xml", dir_ / "b.xml");
  EXPECT_FALSE(Replace(dir_ / "a.xml", "new"));
  EXPECT_TRUE(fs::is_symlink(dir_ / "a.xml"));
  EXPECT_TRUE(fs::is_symlink(dir_ / "b.xml"));
  EXPECT_EQ(EntriesInDir(), 2u);
}
#endif

}  // namespace
}  // namespace kiv::platform
