// Strict conversions into and out of a named code page, one table for both
// systems (iconv on POSIX, the system's conversions on Windows).
#include "platform/code_page.h"
#include "platform/utf8.h"

#include <gtest/gtest.h>

namespace kiv::platform {
namespace {

TEST(CodePage, ConvertsBothWaysAndRefusesWhatHasNoForm) {
  const WString chinese = {0x4E2D, 0x6587};  // "中文"
  const WString accented = {'c', 'a', 'f', 0xE9};
  const WString thai = {0x0E01};
  const WString lone_surrogate = {'a', 0xD800};
  const WString lone_low_surrogate = {0xDC00, 'a'};
  const WString reversed_pair = {0xDE00, 0xD83D};
  const WString emoji = {0xD83D, 0xDE00};  // U+1F600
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
      {lone_low_surrogate, kCodePageUtf8, std::nullopt},
      {reversed_pair, kCodePageUtf8, std::nullopt},
      {emoji, kCodePageUtf8, std::string("\xF0\x9F\x98\x80")},
      {lone_surrogate, 936, std::nullopt},
      {chinese, 12345, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WideToCodePage(c.text, c.code_page), c.bytes) << c.code_page << " " << c.text.size();
    if (c.bytes) {
      EXPECT_EQ(CodePageToWide(*c.bytes, c.code_page), c.text) << c.code_page;
    }
  }
}

// The UTF-8 conversion's own check on Windows: the system's strict flag is
// Vista's.
TEST(CodePage, TellsWellFormedUtf16) {
  const struct {
    WString text;
    bool well_formed;
  } cases[] = {
      {WString(), true},
      {WString{'a', 0x4E2D}, true},
      {WString{0xD83D, 0xDE00}, true},
      {WString{0xD83D, 0xDE00, 0xDBFF, 0xDFFF}, true},
      {WString{0xD83D}, false},              // high at the end
      {WString{0xD83D, 'a'}, false},         // high before another unit
      {WString{0xD83D, 0xD83D, 0xDE00}, false},  // high before a pair
      {WString{0xDE00}, false},              // low alone
      {WString{'a', 0xDE00, 0xD83D}, false},  // the pair reversed
  };
  for (const auto& c : cases) EXPECT_EQ(IsWellFormedUtf16(c.text), c.well_formed) << c.text.size();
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
