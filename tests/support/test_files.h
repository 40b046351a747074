// Files and paths for tests: a fresh directory per test, wide paths as the
// library takes them.
#ifndef KIV_TESTS_SUPPORT_TEST_FILES_H
#define KIV_TESTS_SUPPORT_TEST_FILES_H

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "KivUtils.h"

namespace kiv::test {

using WString = std::basic_string<KivWChar>;

WString WidePath(const std::filesystem::path& path);
std::string Narrow(const KivWChar* text);

void WriteFile(const std::filesystem::path& path, std::string_view bytes);

// The ANSI code page the library converts with in this run: "utf-8" on
// POSIX; under Wine "1252", or what KIV_TEST_ANSI_CODE_PAGE says when the
// test runs with another locale (LC_ALL=zh_CN.UTF-8 gives "936").
std::string AnsiCodePageUnderTest();

// The rows of a table of cases by code page (a member `code_page` as
// AnsiCodePageUnderTest names it) that apply to this run; a table without
// one for this run fails the test.
template <typename Case, std::size_t N>
std::vector<const Case*> CasesOfThisCodePage(const Case (&cases)[N]) {
  const std::string page = AnsiCodePageUnderTest();
  std::vector<const Case*> rows;
  for (const Case& c : cases) {
    if (page == c.code_page) rows.push_back(&c);
  }
  EXPECT_FALSE(rows.empty()) << "no case for code page " << page;
  return rows;
}

// The folder of the library under test, where it looks for its data files
// and writes its log: `built`, where the build puts it, unless the
// environment's KIV_TEST_LIBRARY_DIR names the folder of a copy that a run
// uses instead.
std::filesystem::path LibraryDirectory(const char* built);

// Bytes 0, 1, 2, ... of a cycle whose length (251) shares no factor with
// the block and chunk sizes.
std::string PatternBytes(std::size_t count);

class TempDirTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::filesystem::path dir_;
};

}  // namespace kiv::test

#endif
