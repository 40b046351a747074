// The usage record's parts: the identifier cut in the ANSI code page, the
// styled JSON text and the whole query-string text.
#include "usage/usage_record.h"

#include <gtest/gtest.h>

#include <string>

#include "encoding/composite_codes.h"
#include "support/test_files.h"

namespace {

using kiv::WString;

KivInstallerUiRecord Counting() { return KivInstallerUiRecord{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}; }

TEST(UsageRecordJson, StyledTextInNameOrder) {
  const KivInstallerUiRecord record{-1, 2, 30, 400, 5000, -60000, 700000, 0, 2147483647, -2147483647 - 1};
  EXPECT_EQ(kiv::usage::UsageRecordJson(record, "pc-01"),
            "{\n"
            "   \"clickcount_choosechange\" : 400,\n"
            "   \"clickcount_delete\" : 30,\n"
            "   \"clickcount_detail\" : -1,\n"
            "   \"clickcount_install\" : -60000,\n"
            "   \"clickcount_phoneorsd\" : 2,\n"
            "   \"clickcount_popuplist\" : 5000,\n"
            "   \"clickcount_uninstall\" : 700000,\n"
            "   \"hostid\" : \"pc-01\",\n"
            "   \"installcount_once\" : 0,\n"
            "   \"installtime_once\" : 2147483647,\n"
            "   \"runtime_once\" : -2147483648\n"
            "}\n");
}

TEST(UsageRecordJson, IdentifierIsEscapedAsJsonString) {
  const std::string json = kiv::usage::UsageRecordJson(Counting(), "a\"b\\c\td");
  EXPECT_NE(json.find("   \"hostid\" : \"a\\\"b\\\\c\\td\",\n"), std::string::npos) << json;
}

struct CutCase {
  const char* name;
  WString id;
  std::string utf8;    // natively
  std::string cp1252;  // under Wine's default code page
};

TEST(UsageRecordHostId, CutToWholeCharactersOfTheAnsiForm) {
  const WString ascii40(40, KivWChar('h'));
  const WString ascii31(31, KivWChar('x'));
  const CutCase cases[] = {
      {"short", WString{'h', 'o', 's', 't', '-', '7'}, "host-7", "host-7"},
      {"forty ascii", ascii40, std::string(32, 'h'), std::string(32, 'h')},
      {"two-byte character at the limit", ascii31 + KivWChar(0xE9), std::string(31, 'x'),
       std::string(31, 'x') + "\xE9"},
      {"character outside the code page", WString{0x4E2D, 'x'}, "\xE4\xB8\xADx", "?x"},
      {"surrogate pair fits", WString{'x', 0xD83D, 0xDE00}, "x\xF0\x9F\x98\x80", "x??"},
      {"surrogate pair at the limit dropped whole", ascii31 + WString{0xD83D, 0xDE00}, std::string(31, 'x'),
       std::string(31, 'x')},
  };
  const std::string page = kiv::test::AnsiCodePageUnderTest();
  if (page != "utf-8" && page != "1252") GTEST_SKIP() << "no expectations for code page " << page;
  for (const CutCase& c : cases) {
    const std::string bytes = kiv::usage::HostIdBytes(c.id);
    EXPECT_EQ(bytes, page == "utf-8" ? c.utf8 : c.cp1252) << c.name;
    EXPECT_LE(bytes.size(), kiv::usage::kMaxHostIdBytes) << c.name;
  }
}

TEST(UsageRecordText, TagThenEncodedJsonThatDecodesBack) {
  const KivInstallerUiRecord record = Counting();
  const WString id{'p', 'c'};
  const std::string text = kiv::usage::UsageRecordText(record, id);
  const std::string prefix = "KIVVER=1000&UIRECORDINFO=";
  ASSERT_EQ(text.compare(0, prefix.size(), prefix), 0) << text;
  const std::string encoded = text.substr(prefix.size());
  EXPECT_EQ(encoded.find_first_of("+/="), std::string::npos);
  EXPECT_EQ(kiv::encoding::DecodeFromUrl(encoded), kiv::usage::UsageRecordJson(record, "pc"));
}

}  // namespace
