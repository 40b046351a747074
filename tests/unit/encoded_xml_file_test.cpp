#include "encoding/encoded_xml_file.h"

#include <gtest/gtest.h>

#include <string>

#include "encoding/composite_codes.h"
#include "encoding/xml_nesting.h"
#include "support/test_files.h"

namespace kiv::encoding {
namespace {

std::string Nested(std::size_t depth) {
  std::string text;
  for (std::size_t i = 0; i < depth; ++i) text += "<e>";
  for (std::size_t i = 0; i < depth; ++i) text += "</e>";
  return text;
}

TEST(XmlNesting, CountsWhatTinyXmlWouldNest) {
  const struct {
    const char* text;
    std::size_t depth;
  } cases[] = {
      {"", 0},
      {"<?xml version=\"1.0\" encoding=\"gb2312\" ?><a><b x='1'/><c>t</c></a>", 2},
      {"<a><b/><b/><b/><b/></a>", 1},
      {"<a><!-- <b><b><b> --><![CDATA[<c><c>]]><!DOCTYPE <d>></a>", 1},
      {"<a x='>' y=\"/>\"><b>", 2},  // quoted values hide markup
      {"<a x'><b><c>", 3},           // a quote that is no value does not
      {"<a x=1/b><c><d>", 0},        // TinyXML stops at a stray '/'
      {"<1><2><3>", 0},              // not elements
      {"<\xC3\xA9><\xC3\xA9>", 2},   // non-ASCII names are letters to TinyXML
      {"</x></x><a><a>", 2},
  };
  for (const auto& c : cases) EXPECT_EQ(XmlNestingDepth(c.text), c.depth) << c.text;
  EXPECT_TRUE(XmlNestingWithinBound(Nested(kMaxXmlNesting)));
  EXPECT_FALSE(XmlNestingWithinBound(Nested(kMaxXmlNesting + 1)));
  std::string unclosed;
  for (int i = 0; i < 100000; ++i) unclosed += "<a>";
  EXPECT_FALSE(XmlNestingWithinBound(unclosed));
}

TEST(ParseDocumentText, KeepsWhatTheParserKeptAndRefusesDeepNesting) {
  auto good = ParseDocumentText("<?xml version=\"1.0\" ?><root a=\"1\"><item/></root>");
  ASSERT_TRUE(good);
  EXPECT_FALSE(good->Error());
  ASSERT_TRUE(good->RootElement());
  EXPECT_STREQ(good->RootElement()->Value(), "root");
  EXPECT_STREQ(good->RootElement()->Attribute("a"), "1");

  auto malformed = ParseDocumentText("<root><item></root>");
  ASSERT_TRUE(malformed);
  EXPECT_TRUE(malformed->Error());

  auto declaration_only = ParseDocumentText("<?xml ");
  ASSERT_TRUE(declaration_only);
  EXPECT_EQ(declaration_only->RootElement(), nullptr);

  EXPECT_TRUE(ParseDocumentText(Nested(kMaxXmlNesting)));
  EXPECT_FALSE(ParseDocumentText(Nested(100000)));
}

class EncodedXmlFileTest : public test::TempDirTest {
 protected:
  std::unique_ptr<TiXmlDocument> Load(std::string_view content) {
    test::WriteFile(dir_ / "data.dat", content);
    return LoadEncodedXmlFile(test::WidePath(dir_ / "data.dat").c_str());
  }
};

TEST_F(EncodedXmlFileTest, LoadsADataFile) {
  auto document = Load(EncodeDataFileText(PadForDataFile("<catalogue><entry id=\"7\"/></catalogue>")) + "\r\n");
  ASSERT_TRUE(document);
  ASSERT_TRUE(document->RootElement());
  EXPECT_STREQ(document->RootElement()->FirstChildElement("entry")->Attribute("id"), "7");
}

TEST_F(EncodedXmlFileTest, ContentEndsAtTheFirstZeroByte) {
  const std::string file = EncodeDataFileText(PadForDataFile("<a/>"));
  EXPECT_TRUE(Load(file + std::string("\0garbage!", 9)));
}

TEST_F(EncodedXmlFileTest, RefusedFilesGiveNoDocument) {
  EXPECT_FALSE(Load(""));
  EXPECT_FALSE(Load(std::string("\0\0\0\0", 4)));
  EXPECT_FALSE(Load(EncodeDataFileText("<abc/>")));  // 6 bytes: fails the length check
  EXPECT_FALSE(Load("not base64 at all, just text"));
  EXPECT_FALSE(Load(EncodeDataFileText(PadForDataFile(Nested(5000)))));
  EXPECT_FALSE(LoadEncodedXmlFile(test::WidePath(dir_ / "missing.dat").c_str()));
  EXPECT_FALSE(LoadEncodedXmlFile(test::WidePath(dir_).c_str()));
  EXPECT_FALSE(LoadEncodedXmlFile(nullptr));
}

TEST_F(EncodedXmlFileTest, MalformedXmlStillGivesADocument) {
  auto document = Load(EncodeDataFileText(PadForDataFile("<safetylibrary><level>")));
  ASSERT_TRUE(document);
  EXPECT_TRUE(document->Error());
}

}  // namespace
}  // namespace kiv::encoding
