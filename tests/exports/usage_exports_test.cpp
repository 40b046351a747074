// The usage record exports, called through the built library as a host
// calls them: the text is decoded back as its reader would.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "KivUtils.h"
#include "encoding/composite_codes.h"
#include "support/test_files.h"

namespace {

using kiv::test::WString;

// Every built text starts with this prefix. The rest of the text is the JSON record, escaped for a
// URL.
const std::string kPrefix = "KIVVER=1000&UIRECORDINFO=";

// Builds the text, checks the buffer's form and returns the decoded JSON.
std::string BuildAndDecode(const KivInstallerUiRecord& record, const WString& id) {
  char* info = nullptr;
  const int length = BuildKivInstallerUiRecordInfo(&record, id.c_str(), &info);
  EXPECT_GT(length, 0);
  // If the build fails and leaves info null, returning an empty string makes the JSON comparison
  // fail instead of crashing.
  if (info == nullptr) return std::string();
  const std::string text(info);
  // The text is copied before the buffer is released, and the library's own release function frees
  // it.
  ReleaseKivInstallerUiRecordInfo(info);
  // The returned length counts the characters without the terminator.
  EXPECT_EQ(text.size(), static_cast<std::size_t>(length));
  EXPECT_EQ(text.compare(0, kPrefix.size(), kPrefix), 0) << text;
  const std::string encoded = text.substr(kPrefix.size());
  EXPECT_FALSE(encoded.empty());
  EXPECT_EQ(encoded.find_first_of("+/=&"), std::string::npos) << encoded;
  // Every character, the prefix included, must be printable ASCII other than a space.
  for (char c : text) EXPECT_TRUE(c > 0x20 && c < 0x7F) << static_cast<int>(c);
  // A malformed escape decodes to a text that no expected JSON can match.
  return kiv::encoding::DecodeFromUrl(encoded).value_or("(malformed escape)");
}

// The expected JSON has its keys in alphabetical order, an indent of three spaces and a final
// newline, with every counter at zero.
std::string Json(const std::string& hostid) {
  return "{\n"
         "   \"clickcount_choosechange\" : 0,\n"
         "   \"clickcount_delete\" : 0,\n"
         "   \"clickcount_detail\" : 0,\n"
         "   \"clickcount_install\" : 0,\n"
         "   \"clickcount_phoneorsd\" : 0,\n"
         "   \"clickcount_popuplist\" : 0,\n"
         "   \"clickcount_uninstall\" : 0,\n"
         "   \"hostid\" : \"" +
         hostid +
         "\",\n"
         "   \"installcount_once\" : 0,\n"
         "   \"installtime_once\" : 0,\n"
         "   \"runtime_once\" : 0\n"
         "}\n";
}

std::string Repeat(const std::string& text, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += text;
  return out;
}

// The identifier is cut by the length of its ANSI form and arrives as the
// host's own characters whatever the code page: "\xD6\xD0\xCE\xC4" and
// "\xD6\x90\xCE\x84" in code page 936 are two identifiers, not one.
TEST(UsageRecordExports, IdentifiersArriveAsTheHostsCharacters) {
  // The seventeen-character row shows the cut to 32 bytes. In UTF-8 each character takes 3 bytes,
  // so 10 fit (30 bytes) and an 11th would make 33. In code page 936 each takes 2 bytes, so 16
  // fit. In code page 1252 each becomes a single '?' byte, so all 17 fit.
  const struct {
    const char* name;
    WString id;
    std::string utf8;  // natively
    std::string cp1252;
    std::string cp936;
  } cases[] = {
      {"ascii", WString{'P', 'C', '-', '0', '1'}, "PC-01", "PC-01", "PC-01"},
      {"forty characters cut to 32", WString(40, KivWChar('a')), std::string(32, 'a'), std::string(32, 'a'),
       std::string(32, 'a')},
      {"outside code page 1252", WString{0x4E2D, 'm', 'e', 'g', 'a'}, "\\u4e2dmega", "\\u4e2dmega", "\\u4e2dmega"},
      {"D6D0 CEC4 in 936", WString{0x4E2D, 0x6587}, "\\u4e2d\\u6587", "\\u4e2d\\u6587", "\\u4e2d\\u6587"},
      {"D690 CE84 in 936", WString{0x8B35, 0x877F}, "\\u8b35\\u877f", "\\u8b35\\u877f", "\\u8b35\\u877f"},
      {"seventeen chinese characters", WString(17, KivWChar(0x4E2D)), Repeat("\\u4e2d", 10), Repeat("\\u4e2d", 17),
       Repeat("\\u4e2d", 16)},
      {"unpaired surrogate", WString{'a', 0xD800, 'b'}, "a\\ufffdb", "a\\ufffdb", "a\\ufffdb"},
  };
  const std::string page = kiv::test::AnsiCodePageUnderTest();
  const KivInstallerUiRecord zeros{};
  for (const auto& c : cases) {
    // The code page under test picks which column of the row holds the expected hostid.
    const std::string& hostid = page == "utf-8" ? c.utf8 : page == "936" ? c.cp936 : c.cp1252;
    EXPECT_EQ(BuildAndDecode(zeros, c.id), Json(hostid)) << c.name << " in " << page;
  }
}

TEST(UsageRecordExports, CountersBecomeJsonIntegersIncludingNegatives) {
  // The fields are in declaration order: detail, phoneorsd, delete, choosechange, popuplist,
  // install, uninstall, installcount_once, installtime_once, runtime_once. INT_MIN is written as
  // -2147483647 - 1 because the literal 2147483648 does not fit in an int.
  const KivInstallerUiRecord record{-1, -2, 3, -2147483647 - 1, 5, 6, 7, 8, 2147483647, -10};
  const std::string json = BuildAndDecode(record, WString{'h'});
  for (const char* line :
       {"\"clickcount_detail\" : -1,", "\"clickcount_phoneorsd\" : -2,", "\"clickcount_delete\" : 3,",
        "\"clickcount_choosechange\" : -2147483648,", "\"clickcount_popuplist\" : 5,", "\"clickcount_install\" : 6,",
        "\"clickcount_uninstall\" : 7,", "\"installcount_once\" : 8,", "\"installtime_once\" : 2147483647,",
        "\"runtime_once\" : -10\n"}) {
    // Including the three-space indent makes each search match a whole line's key, not just the
    // tail of another key.
    EXPECT_NE(json.find(std::string("   ") + line), std::string::npos) << line << "\n" << json;
  }
}

TEST(UsageRecordExports, MissingArgumentsBuildNothing) {
  const KivInstallerUiRecord record{};
  const WString id{'h'};
  const WString empty;
  char untouched = 'u';
  char* info = &untouched;
  EXPECT_EQ(BuildKivInstallerUiRecordInfo(&record, nullptr, &info), 0);
  EXPECT_EQ(BuildKivInstallerUiRecordInfo(&record, empty.c_str(), &info), 0);
  EXPECT_EQ(BuildKivInstallerUiRecordInfo(nullptr, id.c_str(), &info), 0);
  // None of the failing calls writes to the output pointer.
  EXPECT_EQ(info, &untouched);
  // A null output pointer also gives 0, and releasing null is accepted.
  EXPECT_EQ(BuildKivInstallerUiRecordInfo(&record, id.c_str(), nullptr), 0);
  ReleaseKivInstallerUiRecordInfo(nullptr);
}

TEST(UsageRecordExports, EveryCallGivesItsOwnBuffer) {
  const KivInstallerUiRecord record{};
  const WString id{'h'};
  char* first = nullptr;
  char* second = nullptr;
  const int length = BuildKivInstallerUiRecordInfo(&record, id.c_str(), &first);
  ASSERT_EQ(BuildKivInstallerUiRecordInfo(&record, id.c_str(), &second), length);
  // Equal contents in two separate buffers show that each call allocates its own text, so each one
  // must be released on its own.
  EXPECT_NE(first, second);
  EXPECT_EQ(std::strcmp(first, second), 0);
  EXPECT_EQ(first[length], '\0');
  ReleaseKivInstallerUiRecordInfo(first);
  ReleaseKivInstallerUiRecordInfo(second);
}

}  // namespace
