#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/platform.h"
#include "support/test_files.h"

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

}  // namespace
}  // namespace kiv::platform
