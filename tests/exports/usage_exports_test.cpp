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

const std::string kPrefix = "KIVVER=1000&UIRECORDINFO=";

// Builds the text, checks the buffer's form and returns the decoded JSON.
std::string BuildAndDecode(const KivInstallerUiRecord& record, const WString& id) {
  char* info = nullptr;
  const int length = BuildKivInstallerUiRecordInfo(&record, id.c_str(), &info);
  EXPECT_GT(length, 0);
  if (info == nullptr) return std::string();
  const std::string text(info);
  ReleaseKivInstallerUiRecordInfo(info);
  EXPECT_EQ(text.size(), static_cast<std::size_t>(length));
  EXPECT_EQ(text.compare(0, kPrefix.size(), kPrefix), 0) << text;
  const std::string encoded = text.substr(kPrefix.size());
  EXPECT_FALSE(encoded.empty());
  EXPECT_EQ(encoded.find_first_of("+/=&"), std::string::npos) << encoded;
  for (char c : text) EXPECT_TRUE(c > 0x20 && c < 0x7F) << static_cast<int>(c);
  return kiv::encoding::DecodeFromUrl(encoded).value_or("(malformed escape)");
}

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

TEST(UsageRecordExports, IdentifiersGiveTheStyledJsonBack) {
#if defined(_WIN32)
  const std::string nonAscii = "?mega";  // no form in code page 1252: its default character
#else
  const std::string nonAscii = "\\u4e2dmega";
#endif
  const struct {
    const char* name;
    WString id;
    std::string hostid;
  } cases[] = {
      {"ascii", WString{'P', 'C', '-', '0', '1'}, "PC-01"},
      {"forty characters cut to 32", WString(40, KivWChar('a')), std::string(32, 'a')},
      {"non-ascii", WString{0x4E2D, 'm', 'e', 'g', 'a'}, nonAscii},
  };
  if (kiv::test::AnsiCodePageUnderTest() != "1252" && kiv::test::AnsiCodePageUnderTest() != "utf-8") GTEST_SKIP();
  const KivInstallerUiRecord zeros{};
  for (const auto& c : cases) EXPECT_EQ(BuildAndDecode(zeros, c.id), Json(c.hostid)) << c.name;
}

TEST(UsageRecordExports, CountersBecomeJsonIntegersIncludingNegatives) {
  const KivInstallerUiRecord record{-1, -2, 3, -2147483647 - 1, 5, 6, 7, 8, 2147483647, -10};
  const std::string json = BuildAndDecode(record, WString{'h'});
  for (const char* line :
       {"\"clickcount_detail\" : -1,", "\"clickcount_phoneorsd\" : -2,", "\"clickcount_delete\" : 3,",
        "\"clickcount_choosechange\" : -2147483648,", "\"clickcount_popuplist\" : 5,", "\"clickcount_install\" : 6,",
        "\"clickcount_uninstall\" : 7,", "\"installcount_once\" : 8,", "\"installtime_once\" : 2147483647,",
        "\"runtime_once\" : -10\n"}) {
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
  EXPECT_EQ(info, &untouched);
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
  EXPECT_NE(first, second);
  EXPECT_EQ(std::strcmp(first, second), 0);
  EXPECT_EQ(first[length], '\0');
  ReleaseKivInstallerUiRecordInfo(first);
  ReleaseKivInstallerUiRecordInfo(second);
}

}  // namespace
