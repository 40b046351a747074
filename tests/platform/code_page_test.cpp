// Strict conversions into and out of a named code page, one table for both
// systems (iconv on POSIX, the system's conversions on Windows).
#include "platform/code_page.h"

#include <gtest/gtest.h>

namespace kiv::platform {
namespace {

TEST(CodePage, ConvertsBothWaysAndRefusesWhatHasNoForm) {
  const WString chinese = {0x4E2D, 0x6587};  // "中文"
  const WString accented = {'c', 'a', 'f', 0xE9};
  const WString thai = {0x0E01};
  const WString lone_surrogate = {'a', 0xD800};
  const struct {
    WString text;
    unsigned code_page;
    std::optional<std::string> bytes;
  } cases[] = {
      {chinese, 936, std::string("\xD6\xD0\xCE\xC4")},
      {accented, 1252, std::string("caf\xE9")},
      {chinese, kCodePageUtf8, std::string("\xE4\xB8\xAD\xE6\x96\x87")},
      {WString(), 936, std::string()},
      {thai, 936, std::nullopt},
      {chinese, 1252, std::nullopt},
      {lone_surrogate, kCodePageUtf8, std::nullopt},
      {chinese, 12345, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WideToCodePage(c.text, c.code_page), c.bytes) << c.code_page << " " << c.text.size();
    if (c.bytes) {
      EXPECT_EQ(CodePageToWide(*c.bytes, c.code_page), c.text) << c.code_page;
    }
  }
}

TEST(CodePage, RefusesBytesThatAreNotTextOfTheCodePage) {
  const struct {
    std::string bytes;
    unsigned code_page;
  } cases[] = {
      {"\xD6", 936},                // a lead byte cut off
      {"\xFF\xFF", 936},            // no such character
      {"\xE4\xB8", kCodePageUtf8},  // a sequence cut off
      {"\xC0\xAF", kCodePageUtf8},  // overlong
      {"abc", 12345},
  };
  for (const auto& c : cases) EXPECT_EQ(CodePageToWide(c.bytes, c.code_page), std::nullopt) << c.code_page;
}

}  // namespace
}  // namespace kiv::platform
