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
