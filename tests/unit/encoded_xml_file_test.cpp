#include "encoding/encoded_xml_file.h"

#include <gtest/gtest.h>

#include <string>

#include "encoding/composite_codes.h"
#include "encoding/tree_shape.h"
#include "encoding/xml_shape.h"
#include "support/test_files.h"

namespace kiv::encoding {
namespace {

std::string Nested(std::size_t depth) {
  std::string text;
  for (std::size_t i = 0; i < depth; ++i) text += "<e>";
  for (std::size_t i = 0; i < depth; ++i) text += "</e>";
  return text;
}

// Each text's shape, as measured before parsing and as TinyXML builds it.
TEST(XmlShape, MeasuresTheTreeTinyXmlBuilds) {
  const std::string many_attributes = [] {
    std::string text = "<a";
    for (int i = 0; i < 40; ++i) text += " n" + std::to_string(i) + "='" + std::to_string(i) + "'";
    return text + "/>";
  }();
  const struct {
    std::string text;
    std::size_t depth;
    std::size_t attributes;
  } cases[] = {
      {"", 0, 0},
      {"<?xml version=\"1.0\" encoding=\"gb2312\" ?><a><b x='1' y='2'/><c>t</c></a>", 2, 2},
      {"<a><b/><b/><b/><b/></a>", 2, 0},
      {"<a><!-- <b><b><b> --><![CDATA[<c><c>]]><!DOCTYPE <d>></a>", 1, 0},
      {"<a x='>' y=\"/>\"><b>", 2, 2},  // quoted values hide markup
      {"<a x'><b><c>", 1, 0},            // a quote that is no value stops the parse
      {"<a x=1/b><c><d>", 1, 1},         // so does a stray '/', after <a> was made
      {"<1><2><3>", 0, 0},               // not elements
      {"<\xC3\xA9><\xC3\xA9>", 2, 0},  // every byte from 0x7F up starts a name
      {"<\x7F><\x7F><\x7F>", 3, 0},
      {"</x></x><a><a>", 2, 0},  // end tags at the top are unknown markup
      {"<a></a><b><c/></b>", 2, 0},
      {"<a><b></bb></a><c><c>", 2, 0},
      {"<a x='1' x='2'><b>", 1, 1},  // a repeated attribute stops the parse
      {many_attributes, 1, 40},
      // Character references run to the next ';' and are read back to the
      // 'x': what lies between hides markup.
      {"<a>&#x<b><b>x41;<c></c></a>", 2, 0},
      {"<a>&#<b><b>#65;<c></c></a>", 2, 0},
      // Without a declaration, or under one naming another encoding, bytes
      // are single characters: b's value never ends ...
      {"<r a=\"\xC2\" b=\"><c><c>", 1, 1},
      {"<?xml version='1.0' encoding='gb2312'?><r a=\"\xC2\" b=\"><c><c>", 1, 1},
      // ... and in UTF-8 mode (a byte order mark, a declaration naming UTF-8
      // or no encoding) a lead byte takes the next bytes with it: here a's
      // closing quote, so that b's opening quote closes a.
      {"\xEF\xBB\xBF<r a=\"\xC2\" b=\"><c><c>", 3, 1},
      {"<?xml version='1.0'?><r a=\"\xC2\" b=\"><c><c>", 3, 1},
      {"<?xml encoding='utf8'?><r>\xC2<c><c>", 2, 0},
      {"<?xml encoding='UTF&#45;8'?><r>\xC2<c><c>", 2, 0},
      {"<?xml encoding='UTF&#0;-8'?><r>\xC2<c><c>", 3, 0},  // the name ends at a reference to 0
      {"<?xml encoding='ascii'?><r>\xC2<c><c>", 3, 0},
      {"<?xml encoding='ascii'?><?xml encoding='utf-8'?><r>\xC2<c><c>", 3, 0},  // the first decides
      {"\xEF\xBB\xBF<r>\xEF\xBB\xBF<c\xEF\xBB\xBF><\xEF\xBB\xBF" "d>", 3, 0},
      {"<?xml encoding='utf-8'?><r>\xC2", 1, 0},  // stepping past the end stops at the padding
  };
  for (const auto& c : cases) {
    const XmlShape measured = MeasureXmlShape(c.text);
    EXPECT_EQ(measured.depth, c.depth) << c.text;
    EXPECT_EQ(measured.attributes, c.attributes) << c.text;
    auto document = ParseDocumentText(c.text);
    ASSERT_TRUE(document) << c.text;
    const XmlShape built = MeasureTreeShape(*document);
    EXPECT_EQ(built.depth, c.depth) << c.text;
    EXPECT_EQ(built.attributes, c.attributes) << c.text;
  }
}

TEST(XmlShape, RefusesDeepNestingAndCrowdedElements) {
  EXPECT_TRUE(MeasureXmlShape(Nested(kMaxXmlNesting)).WithinBounds());
  EXPECT_FALSE(MeasureXmlShape(Nested(kMaxXmlNesting + 1)).WithinBounds());
  // Element starts that an imitation of the markup would miss.
  for (const std::string open : {"<e>", "<\x7F>", "<\xC3\xA9>", "<_>"}) {
    std::string text = "<safetylibrary version=\"1\">";
    for (int i = 0; i < 200000; ++i) text += open;
    EXPECT_EQ(MeasureXmlShape(text).depth, kMaxXmlNesting + 1) << open;
    EXPECT_FALSE(ParseDocumentText(text)) << open;
  }

  std::string crowded = "<a";
  for (std::size_t i = 0; i <= kMaxXmlAttributes; ++i) crowded += " n" + std::to_string(i) + "=''";
  EXPECT_EQ(MeasureXmlShape(crowded + "/>").attributes, kMaxXmlAttributes + 1);
  EXPECT_FALSE(ParseDocumentText(crowded + "/>"));
  crowded.resize(crowded.rfind(' '));
  EXPECT_TRUE(ParseDocumentText(crowded + "/>"));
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
  EXPECT_FALSE(ParseDocumentText("<?xml version=\"1.0\"?><r a=\"\xC2\" b=\">" + Nested(100000)));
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
