/*
 * Checks that PathExists tells existing files and folders apart from missing paths, a null pointer
 * and the empty path, all made under the test's temporary folder.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/platform.h"
#include "support/test_files.h"

namespace kiv::platform {
namespace {

class PathExistsTest : public test::TempDirTest {};

TEST_F(PathExistsTest, TellsMissingPathsFromFilesAndDirectories) {
  test::WriteFile(dir_ / "file.xml", "x");
  std::filesystem::create_directory(dir_ / "sub");
  EXPECT_TRUE(PathExists(test::WidePath(dir_ / "file.xml").c_str()));
  EXPECT_TRUE(PathExists(test::WidePath(dir_ / "sub").c_str()));
  EXPECT_FALSE(PathExists(test::WidePath(dir_ / "missing.xml").c_str()));
  EXPECT_FALSE(PathExists(test::WidePath(dir_ / "gone" / "list.xml").c_str()));
  // A path that continues below a regular file counts as missing.
  EXPECT_FALSE(PathExists(test::WidePath(dir_ / "file.xml" / "below").c_str()));
  EXPECT_FALSE(PathExists(nullptr));
  EXPECT_FALSE(PathExists(KIV_WTEXT("")));
}

}  // namespace
}  // namespace kiv::platform
