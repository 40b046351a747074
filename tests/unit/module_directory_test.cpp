/*
 * Tests how a stored module file name becomes the module directory and how data-file names are
 * joined onto it. StoreModuleDirectory sets state that ModuleDirectory and DataFilePath read
 * afterwards, so each test stores a name before querying. JoinPath is also called directly to pin
 * its limit of kMaxPath units including the terminator.
 */
#include "boundary/module_directory.h"

#include <gtest/gtest.h>

#include <string>

#include "support/test_files.h"

namespace kiv::boundary {
namespace {

WString W(const char* ascii) { return WString(ascii, ascii + std::char_traits<char>::length(ascii)); }

struct DirectoryCase {
  const char* module_file;
  const char* windows_directory;
  const char* posix_directory;
};

TEST(ModuleDirectory, KeepsEverythingBeforeTheLastSeparator) {
  // A name with no separator is kept whole rather than emptied, an empty name stays empty, and the
  // two expected columns differ only where '/' appears.
  const DirectoryCase cases[] = {
      {"C:\\Apps\\Host\\KivUtils.dll", "C:\\Apps\\Host", "C:\\Apps\\Host"},
      {"\\\\server\\share\\KivUtils.dll", "\\\\server\\share", "\\\\server\\share"},
      {"KivUtils.dll", "KivUtils.dll", "KivUtils.dll"},
      // Windows reports '\' only; a '/' there is an ordinary character.
      {"C:\\Apps/Host/KivUtils.dll", "C:", "C:\\Apps/Host"},
      {"/usr/lib/kiv/libKivUtils.so", "/usr/lib/kiv/libKivUtils.so", "/usr/lib/kiv"},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    StoreModuleDirectory(W(c.module_file));
#if defined(_WIN32)
    EXPECT_EQ(test::Narrow(ModuleDirectory()), c.windows_directory) << c.module_file;
#else
    EXPECT_EQ(test::Narrow(ModuleDirectory()), c.posix_directory) << c.module_file;
#endif
  }
}

TEST(ModuleDirectory, ANameThatDoesNotFitLeavesItEmpty) {
  // A valid directory is stored first, so the empty result shows the oversized name cleared the
  // old value instead of leaving it in place.
  StoreModuleDirectory(W("C:\\Apps"));
  StoreModuleDirectory(WString(kMaxPath, WChar('x')));
  EXPECT_EQ(ModuleDirectory()[0], 0);
}

TEST(DataFilePath, JoinsWithABackslash) {
  StoreModuleDirectory(W("C:\\Apps\\Host\\KivUtils.dll"));
  auto path = DataFilePath(W("UbrCustom.dat"));
  ASSERT_TRUE(path);
  EXPECT_EQ(test::Narrow(path->data()), "C:\\Apps\\Host\\UbrCustom.dat");
}

TEST(DataFilePath, RefusesWhatWouldNotFitInsteadOfCuttingIt) {
  // 259 units and a terminator fit; one more does not.
  const WString file = W("UbrCustom.dat");
  // fits has kMaxPath - 2 - file.size() units; with the joining backslash and file the total is
  // kMaxPath - 1, which puts the terminator at index kMaxPath - 1.
  const WString fits(kMaxPath - 1 - 1 - file.size(), WChar('d'));
  auto joined = JoinPath(fits, file);
  ASSERT_TRUE(joined);
  EXPECT_EQ(WideLength(joined->data()), kMaxPath - 1);
  EXPECT_EQ((*joined)[kMaxPath - 1], 0);
  // One unit more would need kMaxPath + 1 units with the terminator, so JoinPath gives a false
  // result instead of a shortened name.
  EXPECT_FALSE(JoinPath(fits + WChar('d'), file));
  EXPECT_FALSE(JoinPath(WString(400, WChar('d')), file));
}

TEST(DataFilePath, EmptyModuleDirectoryGivesARootedName) {
  // An empty directory still gets the joining backslash, so the name starts with it.
  StoreModuleDirectory(W(""));
  auto path = DataFilePath(W("KivLogcat.txt"));
  ASSERT_TRUE(path);
  EXPECT_EQ(test::Narrow(path->data()), "\\KivLogcat.txt");
}

}  // namespace
}  // namespace kiv::boundary
