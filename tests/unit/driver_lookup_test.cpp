/*
 * These tests check how LookUpDriver walks a parsed driver catalogue and fills a DriverXmlInfo.
 * Each test builds catalogue text, parses it with ParseDocumentText and passes the record's info
 * to the lookup. The record is first filled with the byte 0x5A, so an int field that was never
 * written reads 0x5A5A5A5A and a wide unit reads 0x5A5A. The canary units after the info, and the
 * host block inside it, show whether a write went where it should not. The lookup returns 1 on a
 * full match and 0 otherwise.
 */
#include "drivers/driver_lookup.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "encoding/encoded_xml_file.h"
#include "support/test_files.h"

namespace kiv::drivers {
namespace {

using test::Narrow;

// Wraps vendor elements in a version-1 root and its PhoneList.
std::string Catalogue(const std::string& vendors) {
  return "<Divurur Version='1'><PhoneList>" + vendors + "</PhoneList></Divurur>";
}

std::string Product(const char* id, const std::string& inside) {
  return std::string("<product id='") + id + "'>" + inside + "</product>";
}

// module='TRUE' gives debugModule 1 and type='ProductString' gives identifyType 2; the empty
// xp64driver leaves that field as it was.
const char kFullProduct[] =
    "<debug module='TRUE'/><identify type='ProductString'/><modulelist><module>"
    "<xp32driver>xp32.inf</xp32driver><xp64driver></xp64driver><win732driver>w732.inf</win732driver>"
    "<win764driver>w764.inf</win764driver></module></modulelist>";

struct Record {
  DriverXmlInfo info;
  KivWChar canary[4];
};

// Every byte, padding included, becomes 0x5A before the two ids are set.
void Prepare(Record& record, std::uint32_t vendor, std::uint32_t product) {
  std::memset(&record, 0x5A, sizeof record);
  record.info.vendorId = vendor;
  record.info.productId = product;
}

int LookUp(const std::string& xml, Record& record) {
  auto document = encoding::ParseDocumentText(xml);
  EXPECT_TRUE(document);
  return LookUpDriver(*document, record.info);
}

TEST(DriverLookup, FillsTheRecordAndLeavesTheHostBlockAlone) {
  Record record;
  Prepare(record, 0x18d1, 0x4ee2);
  // Vendor and product elements are matched by their id attribute whatever the element is named
  // ("v", "p"), and "18D1" matches 0x18d1, so case is ignored. The first vendor and product 0001
  // are passed over.
  const std::string xml = Catalogue("<vendor id='0bb4'>" + Product("0c02", "") + "</vendor><v id='18D1'>" +
                                    Product("0001", "") + "<p id='4EE2'>" + kFullProduct + "</p></v>");
  ASSERT_EQ(LookUp(xml, record), 1);
  EXPECT_EQ(record.info.debugModule, 1);
  EXPECT_EQ(record.info.identifyType, 2);
  EXPECT_EQ(Narrow(record.info.xp32driver), "xp32.inf");
  EXPECT_EQ(record.info.xp64driver[0], 0x5A5A);  // empty element: field unchanged
  EXPECT_EQ(Narrow(record.info.win732driver), "w732.inf");
  EXPECT_EQ(Narrow(record.info.win764driver), "w764.inf");
  for (unsigned char byte : record.info.hostBlock) ASSERT_EQ(byte, 0x5A);
  for (KivWChar unit : record.canary) EXPECT_EQ(unit, 0x5A5A);
}

// The file id must equal the value written as at least four hex digits, ignoring case, so 0x1
// needs "0001" and 0x12345 needs all five digits.
TEST(DriverLookup, IdentifiersAreFourLowerCaseHexDigitsAtLeast) {
  const struct {
    std::uint32_t vendor;
    const char* file_id;
    int result;
  } cases[] = {{0x1, "0001", 1}, {0x1, "1", 0}, {0xabc, "0ABC", 1}, {0x12345, "12345", 1}, {0x12345, "2345", 0}};
  for (const auto& c : cases) {
    Record record;
    Prepare(record, c.vendor, 0x2);
    const std::string xml =
        Catalogue(std::string("<vendor id='") + c.file_id + "'>" + Product("0002", kFullProduct) + "</vendor>");
    EXPECT_EQ(LookUp(xml, record), c.result) << c.file_id;
  }
}

// A second version fails, as does any element before PhoneList, before the vendor or before the
// product. A debug module other than "true" is written as 0. Any identify type other than
// "productstring" gives 1. A missing modulelist fails after the debug and identify fields were
// written.
TEST(DriverLookup, PathElementsMustStandWhereExpected) {
  const std::string product = Product("0002", kFullProduct);
  const struct {
    std::string xml;
    int result;
    int debug_module;
    int identify_type;
  } cases[] = {
      {"<divurur version='2'><phonelist><vendor id='0001'>" + product + "</vendor></phonelist></divurur>", 0,
       0x5A5A5A5A, 0x5A5A5A5A},
      {"<divurur version='1'><x/><phonelist><vendor id='0001'>" + product + "</vendor></phonelist></divurur>", 0,
       0x5A5A5A5A, 0x5A5A5A5A},
      {Catalogue("<x/><vendor id='0001'>" + product + "</vendor>"), 0, 0x5A5A5A5A, 0x5A5A5A5A},
      {Catalogue("<vendor id='0001'><x/>" + product + "</vendor>"), 0, 0x5A5A5A5A, 0x5A5A5A5A},
      // "identify" must follow "debug" directly; a comment or text between does not count.
      {Catalogue("<vendor id='0001'>" + Product("0002", "<debug module='x'/><x/><identify type='t'/>") + "</vendor>"),
       0, 0, 0x5A5A5A5A},
      {Catalogue("<vendor id='0001'>" +
                 Product("0002",
                         "<debug module='true'/><!-- c -->text<identify type='t'/><modulelist><module/>"
                         "</modulelist>") +
                 "</vendor>"),
       1, 1, 1},
      // "module" taken from a later sibling of "debug"; none at all fails.
      {Catalogue("<vendor id='0001'>" +
                 Product("0002",
                         "<debug/><identify module='true' type='productstring'/><modulelist><module/>"
                         "</modulelist>") +
                 "</vendor>"),
       1, 1, 2},
      {Catalogue("<vendor id='0001'>" + Product("0002", "<debug/><identify type='t'/>") + "</vendor>"), 0, 0x5A5A5A5A,
       0x5A5A5A5A},
      // Written fields stay written when a later step fails.
      {Catalogue("<vendor id='0001'>" + Product("0002", "<debug module='true'/><identify type='x'/><list/>") +
                 "</vendor>"),
       0, 1, 1},
      {Catalogue("<vendor id='0001'>" + Product("0003", kFullProduct) + "</vendor>"), 0, 0x5A5A5A5A, 0x5A5A5A5A},
  };
  for (const auto& c : cases) {
    Record record;
    // Refilled for each case, so 0x5A5A5A5A shows a field was never written.
    Prepare(record, 0x1, 0x2);
    EXPECT_EQ(LookUp(c.xml, record), c.result) << c.xml;
    EXPECT_EQ(record.info.debugModule, c.debug_module) << c.xml;
    EXPECT_EQ(record.info.identifyType, c.identify_type) << c.xml;
  }
}

TEST(DriverLookup, DriverTexts) {
  auto with_module = [](const char* inside) {
    return Catalogue("<vendor id='0001'>" +
                     Product("0002", std::string("<debug module='1'/><identify type='1'/><modulelist><module>") +
                                         inside + "</module></modulelist>") +
                     "</vendor>");
  };
  Record record;
  // Prepared only once: each later call writes over the fields the earlier ones left.
  Prepare(record, 0x1, 0x2);
  // Only the first element of a name counts, even without text.
  EXPECT_EQ(LookUp(with_module("<xp32driver><b/>x</xp32driver><XP32DRIVER>second</XP32DRIVER>"), record), 1);
  EXPECT_EQ(record.info.xp32driver[0], 0x5A5A);
  EXPECT_EQ(LookUp(with_module("<a/><XP32Driver>first</XP32Driver><xp32driver>second</xp32driver>"), record), 1);
  EXPECT_EQ(Narrow(record.info.xp32driver), "first");
  // A text longer than the field is cut there; the last field runs to the
  // end of the record and no further.
  const std::string long_text(3000, 'd');
  // 3000 units are cut to 1023 plus the terminator, and the canary after the record stays
  // untouched.
  EXPECT_EQ(LookUp(with_module(("<win764driver>" + long_text + "</win764driver>").c_str()), record), 1);
  EXPECT_EQ(Narrow(record.info.win764driver), std::string(1023, 'd'));
  for (KivWChar unit : record.canary) EXPECT_EQ(unit, 0x5A5A);
}

}  // namespace
}  // namespace kiv::drivers
