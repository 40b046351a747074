// The pieces of the list files: element names, number texts, line ends and
// the name index.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "downloads/element_name.h"
#include "downloads/list_document.h"
#include "encoding/encoded_xml_file.h"

namespace kiv::downloads {
namespace {

// The rule is TinyXML's own: every name is checked by writing it and
// parsing it back.
TEST(ElementName, AcceptsExactlyWhatParsesBackToTheSameName) {
  // Covers the empty name, leading digits and punctuation, a space, UTF-8 and high bytes, DEL, and
  // separators; the loop below adds every byte from 1 to 255, alone and between "x" and "y".
  std::vector<std::string> names = {"",     "a",     "_",   "A9",  "a-b.c:d",      "1a",
                                    "-a",   ".a",    ":a",  "a b", "\xe4\xb8\xad", "a\xff",
                                    "\x80", "a\x7f", "a/b", "a>b"};
  // The zero byte is left out.
  for (int c = 1; c < 256; ++c) {
    names.push_back(std::string(1, static_cast<char>(c)));
    names.push_back("x" + std::string(1, static_cast<char>(c)) + "y");
  }
  for (const std::string& name : names) {
    SCOPED_TRACE(testing::PrintToString(name));
    TiXmlElement element(name);
    TiXmlPrinter printer;
    element.Accept(&printer);
    auto parsed = encoding::ParseDocumentText(printer.Str());
    const TiXmlElement* back = parsed && !parsed->Error() ? parsed->RootElement() : nullptr;
    // Equal value text alone is not enough: a following sibling means the printed name was split
    // into more nodes.
    const bool round_trips = back != nullptr && back->ValueStr() == name && back->NextSibling() == nullptr;
    // Names that contain DEL need not fail the round trip, yet the check below requires them to be
    // refused.
    const bool control = name.find('\x7f') != std::string::npos;
    if (IsWritableElementName(name)) {
      EXPECT_TRUE(round_trips);
    } else if (!control) {
      EXPECT_FALSE(round_trips);
    }
  }
  EXPECT_FALSE(IsWritableElementName("a\x7f"));
}

// Each parser skips leading whitespace and takes one sign, then stops at the first non-digit; text
// with no digits gives 0. The 32-bit signed parse wraps modulo 2^32 (5000000000 - 4294967296 =
// 705032704), the unsigned 32-bit parse saturates at 4294967295 even for "-1", and the 64-bit
// parse saturates at its maximum.
TEST(ListNumbers, ReadAsTheCRuntimeReadsThem) {
  struct Case {
    const char* text;
    std::int32_t int32;
    std::uint32_t uint32;
    std::uint64_t uint64;
  };
  const Case cases[] = {
      {"", 0, 0, 0},
      {"abc", 0, 0, 0},
      {"12", 12, 12, 12},
      {" \t+12x", 12, 12, 12},
      {"-1", -1, 4294967295u, 18446744073709551615ull},
      {"--1", 0, 0, 0},
      {"4294967295", -1, 4294967295u, 4294967295ull},
      {"4294967297", 1, 4294967295u, 4294967297ull},
      {"5000000000", 705032704, 4294967295u, 5000000000ull},
      {"18446744073709551615", -1, 4294967295u, 18446744073709551615ull},
      {"99999999999999999999", 1661992959, 4294967295u, 18446744073709551615ull},
      {"2147483648", -2147483647 - 1, 2147483648u, 2147483648ull},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseInt32(c.text), c.int32);
    EXPECT_EQ(ParseUint32(c.text), c.uint32);
    EXPECT_EQ(ParseUint64(c.text), c.uint64);
  }
}

TEST(ListNumbers, SpeedsAreTwoDecimalsAndReadBackNarrowed) {
  // 2.675f is stored slightly below 2.675, so two decimals give "2.67"; FLT_MAX is printed in
  // full.
  const std::pair<float, const char*> written[] = {{1.5f, "1.50"},
                                                   {3.0f, "3.00"},
                                                   {0.0f, "0.00"},
                                                   {-2.5f, "-2.50"},
                                                   {2.675f, "2.67"},
                                                   {1234567.0f, "1234567.00"},
                                                   {FLT_MAX, "340282346638528859811704183484516925440.00"}};
  for (const auto& [value, text] : written) EXPECT_EQ(FormatSpeed(value), text);

  // Trailing text after a number is ignored, overflow gives plus or minus infinity, underflow
  // gives 0, and text with no number gives 0.
  const std::pair<const char*, float> read[] = {
      {"1.50", 1.5f},     {" +2.5", 2.5f},
      {"-3", -3.0f},      {"1e3", 1000.0f},
      {"7.5kb", 7.5f},    {"junk", 0.0f},
      {"", 0.0f},         {"340282346638528859811704183484516925440.00", FLT_MAX},
      {"1e39", INFINITY}, {"-1e400", -INFINITY},
      {"1e-400", 0.0f}};
  for (const auto& [text, value] : read) EXPECT_EQ(ParseFloat(text), value) << text;
  EXPECT_TRUE(std::isnan(ParseFloat("nan")));
}

TEST(ListDocumentText, LineEndsBecomeLineFeeds) {
  // A "\r\n" pair becomes one '\n' and a lone '\r' becomes '\n', so "\r\r\n" gives two line feeds.
  const std::pair<std::string, std::string> cases[] = {
      {"", ""}, {"a\r\nb", "a\nb"}, {"a\rb", "a\nb"}, {"a\r\r\nb\r", "a\n\nb\n"}, {"\n\r\n\r", "\n\n\n"}};
  for (auto [text, normalised] : cases) {
    NormaliseLineEnds(text);
    EXPECT_EQ(text, normalised);
  }
}

// The index answers as TinyXML's scan for the first child of a name, while
// elements are appended and removed in any order.
TEST(ChildElementIndex, AnswersAsTheScanDoes) {
  // A fixed seed makes the run repeat; both values of the index's second constructor argument are
  // tried.
  std::mt19937 random(7);
  for (std::size_t lookups : {1u, 1000u}) {
    TiXmlElement list("DownloadList");
    for (int i = 0; i < 200; ++i) list.LinkEndChild(new TiXmlElement("n" + std::to_string(random() % 40)));
    // A trailing text node, which the index must pass over.
    list.LinkEndChild(new TiXmlText("text"));
    ChildElementIndex index(list, lookups);
    for (int step = 0; step < 2000; ++step) {
      // Names are drawn from 50 while the children use 40, so some lookups must answer null.
      const std::string name = "n" + std::to_string(random() % 50);
      TiXmlElement* expected = list.FirstChildElement(name);
      ASSERT_EQ(index.First(name), expected) << name;
      if (expected != nullptr && random() % 2 == 0) {
        // The next comparison against the list's own scan only holds if RemoveFirst also takes the
        // element out of the list.
        index.RemoveFirst(expected);
      } else if (random() % 3 == 0) {
        // The test links the new element into the list itself and then reports it to the index.
        index.Appended(list.LinkEndChild(new TiXmlElement(name))->ToElement());
      }
    }
  }
}

}  // namespace
}  // namespace kiv::downloads
