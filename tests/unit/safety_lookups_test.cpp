/*
 * Tests two lookups over a parsed safety library: LookUpPermission fills a PermissionInfo from the
 * item whose enname matches, and LookUpRate fills a RateInfo from a package entry matched by md5,
 * or else from the score band in safetylevel. Each test parses XML through ParseDocumentText,
 * presets record fields with sentinels such as "keep" or 99, then checks which fields the lookup
 * overwrote. The cases pin the document shape each lookup demands, how empty and missing values
 * are treated, and how long values are cut to the fixed field sizes.
 */
#include "safety/safety_lookups.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "encoding/encoded_xml_file.h"
#include "support/test_files.h"

namespace kiv::safety {
namespace {

using test::Narrow;

// The EXPECT_TRUE shows every text used here, including "" and the unclosed library, is expected
// to yield a document, since callers dereference the result.
std::unique_ptr<TiXmlDocument> Document(const std::string& xml) {
  auto document = encoding::ParseDocumentText(xml);
  EXPECT_TRUE(document);
  return document;
}

// Widens an ASCII literal into a record field unit by unit and terminates it; the field must have
// room for it.
void SetText(KivWChar* field, const char* ascii) {
  while (*ascii) *field++ = static_cast<KivWChar>(*ascii++);
  *field = 0;
}

// Item element names vary (PERMISSIONS, other, p), CAMERA has a malformed score and empty suggest,
// SMS has only cnname, EMPTY has only empty values, and the middle level lists scoresMax before
// scoresMin.
const char kLibrary[] =
    "<SafetyLibrary Version='1.0'>"
    "<ApkPermissions><PERMISSIONS enname='android.permission.INTERNET' cnname='net' scores='5' suggest='ok'/>"
    "<other enname='android.permission.CAMERA' scores=' -7x' suggest=''/>"
    "<p enname='android.permission.SMS' cnname='sms'/>"
    "<p enname='android.permission.EMPTY' cnname='' scores='' suggest=''/></ApkPermissions>"
    "<apkmd5><e value='900150983cd24fb0d6963f7d28e17f72' rate='safe' suggest='install'/>"
    "<e value='aaaa' rate='' suggest=''/></apkmd5>"
    "<safetylevel><l scoresMin='0' scoresMax='59' rate='low' suggest='careful' starlevel='1'/>"
    "<l scoresMax='79' scoresMin='60' rate='mid' suggest='fine' starlevel='3'/>"
    "<l scoresMin='80' scoresMax='100' rate='high' suggest='good' starlevel='5'/></safetylevel>"
    "</SafetyLibrary>";

struct PermissionCase {
  const char* name;
  int result;
  const char* cnname;
  int scores;
  const char* suggest;
};

// The CAMERA case shows ' -7x' read as -7: the leading space is skipped and trailing characters
// are ignored.
TEST(PermissionLookup, FindsItemsAndFallsBackToSiblings) {
  auto document = Document(kLibrary);
  const PermissionCase cases[] = {
      {"android.permission.INTERNET", 1, "net", 5, "ok"},
      {"ANDROID.permission.internet", 1, "net", 5, "ok"},   // keys ignore ASCII case
      {"android.permission.CAMERA", 1, "sms", -7, "keep"},  // cnname from a later item; empty suggest kept
      {"android.permission.EMPTY", 0, "keep", 99, "keep"},  // empty values leave the fields alone
      {"android.permission.NONE", 0, "keep", 99, "keep"},
  };
  for (const auto& c : cases) {
    PermissionInfo record{};
    SetText(record.enname, c.name);
    SetText(record.cnname, "keep");
    SetText(record.suggest, "keep");
    record.scores = 99;
    if (std::strcmp(c.name, "android.permission.EMPTY") == 0) record.cnname[0] = 0;
    EXPECT_EQ(LookUpPermission(*document, record), c.result) << c.name;
    // cnname is compared only on a hit; on a miss only scores and suggest are checked to be
    // untouched.
    if (c.result == 1) {
      EXPECT_EQ(Narrow(record.cnname), c.cnname) << c.name;
    }
    EXPECT_EQ(record.scores, c.scores) << c.name;
    EXPECT_EQ(Narrow(record.suggest), c.suggest) << c.name;
  }
}

// The version must equal 1 numerically ('1.00' passes, '1.01' fails) and no attribute may precede
// it, apkpermissions must be the root's first child, and an <x/> before the item also yields 0;
// the lowercase names here match kLibrary's mixed case.
TEST(PermissionLookup, RootAndGroupChecks) {
  const char* item = "<permissions enname='a' cnname='x'/>";
  const struct {
    std::string xml;
    int result;
  } cases[] = {
      {std::string("<safetylibrary version='1'><apkpermissions>") + item + "</apkpermissions></safetylibrary>", 1},
      {std::string("<safetylibrary version='1.00'><apkpermissions>") + item + "</apkpermissions></safetylibrary>", 1},
      {std::string("<safetylibrary version='2'><apkpermissions>") + item + "</apkpermissions></safetylibrary>", 0},
      {std::string("<safetylibrary version='1.01'><apkpermissions>") + item + "</apkpermissions></safetylibrary>", 0},
      {std::string("<safetylibrary x='1' version='1'><apkpermissions>") + item + "</apkpermissions></safetylibrary>",
       0},
      {std::string("<safetylibrary><apkpermissions>") + item + "</apkpermissions></safetylibrary>", 0},
      {std::string("<other version='1'><apkpermissions>") + item + "</apkpermissions></other>", 0},
      {std::string("<safetylibrary version='1'><x/><apkpermissions>") + item + "</apkpermissions></safetylibrary>", 0},
      {"<safetylibrary version='1'><apkpermissions><x/><permissions enname='a' cnname='x'/></apkpermissions>"
       "</safetylibrary>",
       0},
      {"<safetylibrary version='1'><apkpermissions>", 0},
      {"", 0},
  };
  for (const auto& c : cases) {
    auto document = Document(c.xml);
    PermissionInfo record{};
    SetText(record.enname, "A");
    EXPECT_EQ(LookUpPermission(*document, record), c.result) << c.xml;
  }
}

struct RateCase {
  const char* md5;
  int score;
  int result;
  const char* rate;
  const char* suggest;
  int starlevel;
};

// An md5 hit, compared without case, sets rate and suggest even to empty text, unlike the
// permission lookup, and leaves starlevel alone; otherwise the score picks a band with inclusive
// bounds, and a score in no band returns 0 with the fields as preset.
TEST(RateLookup, PackagesFirstThenLevels) {
  auto document = Document(kLibrary);
  const RateCase cases[] = {
      {"900150983CD24FB0D6963F7D28E17F72", 10, 1, "safe", "install", -1},  // starlevel untouched
      {"aaaa", 10, 1, "", "", -1},                                         // empty values empty the fields
      {"", 0, 1, "low", "careful", 1},
      {"", 59, 1, "low", "careful", 1},
      {"", 60, 1, "mid", "fine", 3},  // scoresMax before scoresMin: judged with the carried minimum 0
      {"", 80, 1, "high", "good", 5},
      {"", 100, 1, "high", "good", 5},
      {"", 101, 0, "keep", "keep", -1},
      {"", -1, 0, "keep", "keep", -1},
      {"unknown", 70, 1, "mid", "fine", 3},
  };
  for (const auto& c : cases) {
    RateInfo record{};
    SetText(record.md5, c.md5);
    SetText(record.rate, "keep");
    SetText(record.suggest, "keep");
    record.score = c.score;
    record.starlevel = -1;
    EXPECT_EQ(LookUpRate(*document, record), c.result) << c.md5 << " " << c.score;
    EXPECT_EQ(Narrow(record.rate), c.rate) << c.md5 << " " << c.score;
    EXPECT_EQ(Narrow(record.suggest), c.suggest) << c.md5 << " " << c.score;
    EXPECT_EQ(record.starlevel, c.starlevel) << c.md5 << " " << c.score;
  }
}

// LookUpRate ignores the root's name, skips its first child, finds apkmd5 and safetylevel in
// either order with exact case, and fails unless both are present.
TEST(RateLookup, GroupsOnlyAfterTheLeadElementAndBothRequired) {
  const struct {
    const char* xml;
    int result;
  } cases[] = {
      {"<r><lead/><apkmd5><e value='m' rate='a'/></apkmd5><safetylevel/></r>", 1},
      {"<r><lead/><safetylevel/><apkmd5><e value='m' rate='a'/></apkmd5></r>", 1},
      {"<r><apkmd5><e value='m' rate='a'/></apkmd5><safetylevel/></r>", 0},  // apkmd5 as the lead
      {"<r><lead/><apkmd5><e value='m' rate='a'/></apkmd5></r>", 0},         // no safetylevel
      {"<r><lead/><ApkMd5><e value='m' rate='a'/></ApkMd5><safetylevel/></r>", 0},
      {"<r/>", 0},
  };
  for (const auto& c : cases) {
    auto document = Document(c.xml);
    RateInfo record{};
    SetText(record.md5, "M");
    EXPECT_EQ(LookUpRate(*document, record), c.result) << c.xml;
  }
}

TEST(RateLookup, LevelsWithoutMinimumInheritThePreviousOne) {
  auto document = Document(
      "<r><lead/><apkmd5/><safetylevel><l scoresMin='50' scoresMax='60' rate='a'/>"
      "<l scoresMax='70' rate='b'/><l scoresMax='40' rate='c'/></safetylevel></r>");
  // The second band inherits minimum 50, giving 50 to 70, so 65 gives "b" while 55 still hits the
  // first band; the third inherits 50 with maximum 40 and matches nothing, so 30 leaves the zeroed
  // rate empty.
  for (const auto& [score, expected] : {std::pair{55, "a"}, {65, "b"}, {30, ""}}) {
    RateInfo record{};
    record.score = score;
    LookUpRate(*document, record);
    EXPECT_EQ(Narrow(record.rate), expected) << score;
  }
}

TEST(LookupFields, LongValuesAreCutAtTheFieldAndNotOneUnitPast) {
  const std::string long_text(5000, 'x');
  auto document = Document("<safetylibrary version='1'><apkpermissions><permissions enname='a' cnname='" + long_text +
                           "' suggest='" + long_text +
                           "'/></apkpermissions>"
                           "<apkmd5><e value='m' rate='" +
                           long_text + "' suggest='" + long_text + "'/></apkmd5><safetylevel/></safetylibrary>");
  struct {
    PermissionInfo record;
    KivWChar canary[4];
  } permission;
  // Each struct is filled with 0x5A bytes and has a canary after the record; each long value is
  // cut to its field size minus one for the terminator (127 and 1023 units here, 31 and 127
  // below), and the intact canary shows no copy ran past the record.
  std::memset(&permission, 0x5A, sizeof permission);
  SetText(permission.record.enname, "a");
  EXPECT_EQ(LookUpPermission(*document, permission.record), 1);
  EXPECT_EQ(Narrow(permission.record.cnname), std::string(127, 'x'));
  EXPECT_EQ(Narrow(permission.record.suggest), std::string(1023, 'x'));
  for (KivWChar unit : permission.canary) EXPECT_EQ(unit, 0x5A5A);

  struct {
    RateInfo record;
    KivWChar canary[4];
  } rate;
  std::memset(&rate, 0x5A, sizeof rate);
  SetText(rate.record.md5, "m");
  // starlevel keeps its fill value because an md5 hit must not write it.
  const int32_t starlevel = rate.record.starlevel;
  EXPECT_EQ(LookUpRate(*document, rate.record), 1);
  EXPECT_EQ(Narrow(rate.record.rate), std::string(31, 'x'));
  EXPECT_EQ(Narrow(rate.record.suggest), std::string(127, 'x'));
  EXPECT_EQ(rate.record.starlevel, starlevel);
  for (KivWChar unit : rate.canary) EXPECT_EQ(unit, 0x5A5A);
}

}  // namespace
}  // namespace kiv::safety
