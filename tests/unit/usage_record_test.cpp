// The usage record's parts: the identifier cut in the ANSI code page, the
// styled JSON text and the whole query-string text.
#include "usage/usage_record.h"

#include <gtest/gtest.h>

#include <string>

#include "encoding/composite_codes.h"
#include "support/test_files.h"

namespace {

using kiv::WString;

// Distinct values 1 to 10 in field order, for tests where the counts themselves do not matter.
KivInstallerUiRecord Counting() { return KivInstallerUiRecord{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}; }

// The values place the fields by position: detail, phoneorsd, delete, choosechange, popuplist,
// install, uninstall, then installcount_once, installtime_once and runtime_once; output keys come
// in name order with a three-space indent, " : " and a final newline.
TEST(UsageRecordJson, StyledTextInNameOrder) {
  // Written as -2147483647 - 1 because the literal 2147483648 does not fit in int.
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
  // Units kept natively (UTF-8), under Wine's default code page 1252 and
  // under code page 936 (GBK).
  std::size_t utf8;
  std::size_t cp1252;
  std::size_t cp936;
};

// KeptHostId keeps whole characters while their ANSI form fits in 32 bytes: seventeen U+4E2D take
// 3 bytes each in UTF-8, so ten fit in 30 and an eleventh would need 33, while in 936 two bytes
// each let sixteen fit exactly.
TEST(UsageRecordHostId, CutToWholeCharactersOfTheAnsiForm) {
  const WString x31(31, KivWChar('x'));
  const WString chinese17(17, KivWChar(0x4E2D));
  const CutCase cases[] = {
      {"short", WString{'h', 'o', 's', 't', '-', '7'}, 6, 6, 6},
      {"forty ascii", WString(40, KivWChar('h')), 32, 32, 32},
      {"two-byte character at the limit", x31 + KivWChar(0xE9), 31, 32, 31},
      // Without a form in 1252 it counts as the one byte of '?'.
      {"seventeen chinese characters", chinese17, 10, 17, 16},
      {"chinese character at the limit", WString(15, KivWChar(0x4E2D)) + WString{'x', 0x6587}, 10, 17, 16},
      {"surrogate pair fits", WString{'x', 0xD83D, 0xDE00}, 3, 3, 3},
      {"surrogate pair at the limit dropped whole", x31 + WString{0xD83D, 0xDE00}, 31, 31, 31},
  };
  const std::string page = kiv::test::AnsiCodePageUnderTest();
  for (const CutCase& c : cases) {
    // Any page other than "utf-8" or "936" uses the 1252 column.
    const std::size_t units = page == "utf-8" ? c.utf8 : page == "936" ? c.cp936 : c.cp1252;
    EXPECT_EQ(WString(kiv::usage::KeptHostId(c.id)), c.id.substr(0, units)) << c.name << " in " << page;
  }
}

// The record carries the host's characters, not their ANSI bytes: jsoncpp
// would read those as UTF-8 and make other characters of them.
TEST(UsageRecordHostId, TextIsUtf8OfTheKeptCharacters) {
  // The 40 'h' are cut to 32 as in KeptHostId, and a lone surrogate is replaced by a three-byte
  // sequence rather than dropped.
  EXPECT_EQ(kiv::usage::HostIdText(WString{0x4E2D, 0x6587, '-', '1'}), "\xE4\xB8\xAD\xE6\x96\x87-1");
  EXPECT_EQ(kiv::usage::HostIdText(WString(40, KivWChar('h'))), std::string(32, 'h'));
  EXPECT_EQ(kiv::usage::HostIdText(WString{'a', 0xD800, '-'}), "a\xEF\xBF\xBD-");
  const std::string json = kiv::usage::UsageRecordJson(Counting(), kiv::usage::HostIdText(WString{0x4E2D, 0x6587}));
  EXPECT_NE(json.find("   \"hostid\" : \"\\u4e2d\\u6587\",\n"), std::string::npos) << json;
}

// After the fixed prefix comes EncodeForUrl of the JSON; the wide identifier "pc" appears as the
// plain "pc" when the tail is decoded back.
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
