// Files and paths for tests: a fresh directory per test, wide paths as the
// library takes them.
#ifndef KIV_TESTS_SUPPORT_TEST_FILES_H
#define KIV_TESTS_SUPPORT_TEST_FILES_H

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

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
