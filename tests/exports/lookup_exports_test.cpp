// The safety library and driver catalogue lookups, through the built library.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "KivUtils.h"
#include "encoding/composite_codes.h"
#include "support/test_files.h"

namespace {

namespace fs = std::filesystem;
using kiv::test::Narrow;
using kiv::test::WidePath;

// Pads the XML with PadForDataFile and then encodes it with EncodeDataFileText, the same two steps
// that the encoding tests use for documents that open.
std::string DataFile(const std::string& xml) {
  return kiv::encoding::EncodeDataFileText(kiv::encoding::PadForDataFile(xml));
}

// Widens an ASCII string one unit at a time into a fixed record field and ends it with a zero. It
// makes no bounds check, so each caller keeps its text shorter than the field.
void SetText(KivWChar* field, const char* ascii) {
  while (*ascii) *field++ = static_cast<KivWChar>(*ascii++);
  *field = 0;
}

class SafetyLibraryExports : public kiv::test::TempDirTest {
 protected:
  // Writes the data file as UbrCustom.dat under dir_/folder, creating that folder first so a
  // non-ASCII folder name exists, and opens it through the wide path. The caller closes the
  // document it gets back.
  KivXmlDocument* Open(const std::string& xml, const fs::path& folder = fs::path()) {
    const fs::path file = dir_ / folder / "UbrCustom.dat";
    fs::create_directories(file.parent_path());
    kiv::test::WriteFile(file, DataFile(xml));
    return OpenKivEncodeFile(WidePath(file).c_str());
  }
};

// Holds one permission, one apkmd5 entry and one safety level band spanning scores 0 to 100, which
// the rate lookups below hit in turn.
const char kLibrary[] =
    "<?xml version=\"1.0\" encoding=\"gb2312\" ?>\n<safetylibrary version=\"1\">\n<apkpermissions>"
    "<permissions enname=\"android.permission.INTERNET\" cnname=\"net\" scores=\"5\" suggest=\"ok\"/>"
    "</apkpermissions>\n<apkmd5><e value=\"900150983cd24fb0d6963f7d28e17f72\" rate=\"safe\" suggest=\"go\"/></apkmd5>"
    "<safetylevel><l scoresMin=\"0\" scoresMax=\"100\" rate=\"ok\" suggest=\"fine\" starlevel=\"4\"/></safetylevel>"
    "</safetylibrary>\n";

TEST_F(SafetyLibraryExports, LooksUpPermissionsAndRatesWithinTheRecords) {
  KivXmlDocument* document = Open(kLibrary);
  ASSERT_NE(document, nullptr);

  struct {
    PermissionInfo record;
    unsigned char canary[8];
  } permission;
  // Filling the record and the canary after it with 0x5A lets the loops below show that no lookup
  // writes past the end of its record.
  std::memset(&permission, 0x5A, sizeof permission);
  // This name differs from the file's enname only in letter case, and the lookup still finds the
  // record.
  SetText(permission.record.enname, "Android.Permission.Internet");
  EXPECT_EQ(GetPermissionInfo(document, &permission.record), 1);
  EXPECT_EQ(Narrow(permission.record.cnname), "net");
  EXPECT_EQ(permission.record.scores, 5);
  EXPECT_EQ(Narrow(permission.record.suggest), "ok");
  for (unsigned char byte : permission.canary) EXPECT_EQ(byte, 0x5A);

  struct {
    RateInfo record;
    unsigned char canary[8];
  } rate;
  std::memset(&rate, 0x5A, sizeof rate);
  // A digest of 32 hex characters plus its terminator needs 33 units.
  KivWChar digest[33];
  // The MD5 of "abc" equals the apkmd5 entry's value, so this first rate lookup is answered by the
  // digest.
  SetText(rate.record.md5, Narrow(GetBufferMD5("abc", 3, digest)).c_str());
  rate.record.score = 50;
  EXPECT_EQ(GetRateInfo(document, &rate.record), 1);
  EXPECT_EQ(Narrow(rate.record.rate), "safe");
  EXPECT_EQ(Narrow(rate.record.suggest), "go");
  // With the md5 emptied, the lookup falls back to the score: 50 lies within 0..100, so it returns
  // rate "ok" and starlevel 4.
  rate.record.md5[0] = 0;
  EXPECT_EQ(GetRateInfo(document, &rate.record), 1);
  EXPECT_EQ(Narrow(rate.record.rate), "ok");
  EXPECT_EQ(rate.record.starlevel, 4);
  for (unsigned char byte : rate.canary) EXPECT_EQ(byte, 0x5A);

  // A null document or a null record gives 0 from either lookup.
  EXPECT_EQ(GetPermissionInfo(nullptr, &permission.record), 0);
  EXPECT_EQ(GetPermissionInfo(document, nullptr), 0);
  EXPECT_EQ(GetRateInfo(nullptr, &rate.record), 0);
  EXPECT_EQ(GetRateInfo(document, nullptr), 0);
  CloseSafetyLibrary(document);
  // OpenSafetyLibrary takes no arguments and gives 0 here.
  EXPECT_EQ(OpenSafetyLibrary(), 0);
}

// Document texts are in the thread's ANSI code page: UTF-8 here, 1252 or 936
// under Wine, as the locale of the wine process says. The file's path is not:
// it lies in a folder named in the same characters.
struct NonAsciiCase {
  const char* code_page;
  std::string bytes;
  kiv::test::WString text;
};

// Each row spells the same word in one code page's bytes, paired with the host's wide text. Code
// page 1252 has no Chinese characters, so its row uses a French word instead.
const NonAsciiCase kNetwork[] = {
    {"utf-8", "\xE7\xBD\x91\xE7\xBB\x9C", KIV_WTEXT("\u7f51\u7edc")},
    {"1252", "r\xE9seau", KIV_WTEXT("r\u00e9seau")},
    {"936", "\xCD\xF8\xC2\xE7", KIV_WTEXT("\u7f51\u7edc")},
};

TEST_F(SafetyLibraryExports, NonAsciiTextsThroughTheAnsiCodePage) {
  for (const NonAsciiCase* row : kiv::test::CasesOfThisCodePage(kNetwork)) {
    const NonAsciiCase& c = *row;
    // The folder name is the wide text, so the path has to reach the file as wide characters,
    // while the attributes go through the ANSI code page.
    KivXmlDocument* document = Open("<safetylibrary version='1'><apkpermissions><permissions enname='" + c.bytes +
                                        "' cnname='" + c.bytes + "'/></apkpermissions></safetylibrary>",
                                    fs::path(c.text));
    ASSERT_NE(document, nullptr);
    // Zero-initialising the record means the copied name needs no terminator of its own.
    PermissionInfo record{};
    std::copy(c.text.begin(), c.text.end(), record.enname);
    EXPECT_EQ(GetPermissionInfo(document, &record), 1) << c.code_page;
    EXPECT_EQ(kiv::test::WString(record.cnname), c.text) << c.code_page;
    CloseKivEncodeFile(document);
  }
}

// The catalogue lies beside the library; the test puts one there for a while.
class DriverCatalogueExports : public ::testing::Test {
 protected:
  // Removing the file before and after each test keeps every test starting without UbrConfig.dat
  // and leaves none behind for later runs.
  void SetUp() override { fs::remove(catalogue_); }
  void TearDown() override { fs::remove(catalogue_); }
  void Write(const std::string& content) { kiv::test::WriteFile(catalogue_, content); }

  const fs::path catalogue_ = kiv::test::LibraryDirectory(KIV_TEST_LIBRARY_DIR) / "UbrConfig.dat";
};

TEST_F(DriverCatalogueExports, LoadsTheCatalogueBesideTheLibraryOnEveryCall) {
  struct {
    DriverXmlInfo record;
    unsigned char canary[8];
  } info;
  std::memset(&info, 0x5A, sizeof info);
  info.record.vendorId = 0x18d1;
  info.record.productId = 0x4ee2;
  // Without a catalogue beside the library, the lookup gives 0.
  EXPECT_EQ(GetKivDriverXmlInfo(&info.record), 0);  // no catalogue yet

  Write(
      DataFile("<divurur version='1.0'><phonelist><vendor id='18d1'><product id='4ee2'><debug module='true'/>"
               "<identify type='productstring'/><modulelist><module><win732driver>w7.inf</win732driver>"
               "<win764driver>" +
               std::string(2000, 'z') +
               "</win764driver></module></modulelist></product></vendor>"
               "</phonelist></divurur>"));
  // The same call now succeeds without any reopen step, because the file written just before is
  // read on this call.
  EXPECT_EQ(GetKivDriverXmlInfo(&info.record), 1);
  EXPECT_EQ(info.record.debugModule, 1);
  // A debug module value of 'true' comes back as 1, and the identify type 'productstring' comes
  // back as 2.
  EXPECT_EQ(info.record.identifyType, 2);
  EXPECT_EQ(Narrow(info.record.win732driver), "w7.inf");
  // The 2000-character driver name comes back cut to 1023 characters.
  EXPECT_EQ(Narrow(info.record.win764driver), std::string(1023, 'z'));
  // This file has no XP driver, so the lookup leaves that field and hostBlock holding the 0x5A
  // fill.
  EXPECT_EQ(info.record.xp32driver[0], 0x5A5A);
  for (unsigned char byte : info.record.hostBlock) ASSERT_EQ(byte, 0x5A);
  for (unsigned char byte : info.canary) EXPECT_EQ(byte, 0x5A);

  // An unlisted product id gives 0, and so does a file that is not an encoded catalogue, even when
  // the product id matches.
  info.record.productId = 0x4ee3;
  EXPECT_EQ(GetKivDriverXmlInfo(&info.record), 0);
  Write("not a catalogue");
  info.record.productId = 0x4ee2;
  EXPECT_EQ(GetKivDriverXmlInfo(&info.record), 0);
  EXPECT_EQ(GetKivDriverXmlInfo(nullptr), 0);
}

// Driver texts are in the thread's ANSI code page like the safety library's.
// The code page 936 run puts the library in a folder named in Chinese.
TEST_F(DriverCatalogueExports, NonAsciiTextsThroughTheAnsiCodePage) {
  for (const NonAsciiCase* row : kiv::test::CasesOfThisCodePage(kNetwork)) {
    const NonAsciiCase& c = *row;
    // Two copies of the word joined by a backslash check that a path separator survives the
    // conversion between the two code pages.
    Write(
        DataFile("<divurur version='1.0'><phonelist><vendor id='18d1'><product id='4ee2'><debug module='false'/>"
                 "<identify type='x'/><modulelist><module><win732driver>" +
                 c.bytes + "\\" + c.bytes +
                 ".inf</win732driver></module></modulelist></product></vendor>"
                 "</phonelist></divurur>"));
    DriverXmlInfo info{};
    info.vendorId = 0x18d1;
    info.productId = 0x4ee2;
    EXPECT_EQ(GetKivDriverXmlInfo(&info), 1) << c.code_page;
    EXPECT_EQ(kiv::test::WString(info.win732driver), c.text + KIV_WTEXT("\\") + c.text + KIV_WTEXT(".inf"));
  }
}

}  // namespace
