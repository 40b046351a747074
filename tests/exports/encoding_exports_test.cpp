// Text encodings and encoded data files, through the built library.
#include <gtest/gtest.h>

#include <string>

#include "KivUtils.h"
#include "encoding/composite_codes.h"
#include "support/hostile_xml.h"
#include "support/test_files.h"

namespace {

using kiv::test::Narrow;
using kiv::test::WidePath;
using kiv::test::WString;

std::string Encode(const KivWChar* text, uint32_t count, int* result = nullptr) {
  KivWChar out[64];
  std::fill(std::begin(out), std::end(out), KivWChar('#'));
  int length = Base64Encode(text, count, out);
  if (result) *result = length;
  EXPECT_EQ(out[length], 0);
  EXPECT_EQ(out[length + 1], '#') << "wrote past the terminator";
  return Narrow(out);
}

TEST(Base64EncodeExport, EncodesACountedPartOfTheAnsiForm) {
  int length = 0;
  EXPECT_EQ(Encode(KIV_WTEXT("abc"), 3, &length), "YWJj");
  EXPECT_EQ(length, 4);
  EXPECT_EQ(Encode(KIV_WTEXT("abc"), 1, &length), "YQ==");
  EXPECT_EQ(length, 4);
  EXPECT_EQ(Encode(KIV_WTEXT("abcd"), 4), "YWJjZA==");
  // A count past the text stops after its terminating zero.
  EXPECT_EQ(Encode(KIV_WTEXT("ab"), 3), "YWIA");
  EXPECT_EQ(Encode(KIV_WTEXT("ab"), 1000), "YWIA");
}

// The count is of bytes of the ANSI form: UTF-8 natively, under Wine the
// code page of the wine process's locale.
TEST(Base64EncodeExport, NonAsciiGoesThroughTheAnsiCodePage) {
  const struct {
    const char* code_page;
    const KivWChar* text;
    std::uint32_t count;
    const char* base64;
  } cases[] = {
      {"utf-8", KIV_WTEXT("\u00e9"), 2, "w6k="}, {"utf-8", KIV_WTEXT("\u4e2d\u6587"), 6, "5Lit5paH"},
      {"1252", KIV_WTEXT("\u00e9"), 1, "6Q=="},  {"1252", KIV_WTEXT("\u4e2d\u6587"), 2, "Pz8="},  // "??"
      {"936", KIV_WTEXT("\u00e9"), 2, "qKY="},   {"936", KIV_WTEXT("\u4e2d\u6587"), 4, "1tDOxA=="},
  };
  for (const auto* c : kiv::test::CasesOfThisCodePage(cases)) {
    EXPECT_EQ(Encode(c->text, c->count), c->base64) << c->code_page;
  }
}

TEST(Base64EncodeExport, RefusesZeroCountAndNullPointers) {
  KivWChar out[8] = {'#'};
  EXPECT_EQ(Base64Encode(KIV_WTEXT("abc"), 0, out), 0);
  EXPECT_EQ(out[0], '#');
  EXPECT_EQ(Base64Encode(nullptr, 3, out), 0);
  EXPECT_EQ(Base64Encode(KIV_WTEXT("abc"), 3, nullptr), 0);
  EXPECT_EQ(out[0], '#');
}

class EncodedFileExports : public kiv::test::TempDirTest {
 protected:
  KivXmlDocument* Open(std::string_view content) {
    kiv::test::WriteFile(dir_ / "data.dat", content);
    return OpenKivEncodeFile(WidePath(dir_ / "data.dat").c_str());
  }
};

TEST_F(EncodedFileExports, OpensAndClosesDocuments) {
  using kiv::encoding::EncodeDataFileText;
  using kiv::encoding::PadForDataFile;
  KivXmlDocument* good = Open(EncodeDataFileText(PadForDataFile("<safetylibrary><a/></safetylibrary>")));
  EXPECT_NE(good, nullptr);
  CloseKivEncodeFile(good);
  KivXmlDocument* malformed = Open(EncodeDataFileText(PadForDataFile("<safetylibrary><a>")));
  EXPECT_NE(malformed, nullptr);
  CloseSafetyLibrary(malformed);
  CloseKivEncodeFile(nullptr);
  CloseSafetyLibrary(nullptr);
}

TEST_F(EncodedFileExports, FilesThatDoNotLoadGiveNull) {
  EXPECT_EQ(Open(""), nullptr);
  EXPECT_EQ(Open(kiv::encoding::EncodeDataFileText("<abc/>")), nullptr);
  EXPECT_EQ(OpenKivEncodeFile(WidePath(dir_ / "missing.dat").c_str()), nullptr);
  EXPECT_EQ(OpenKivEncodeFile(KIV_WTEXT("")), nullptr);
  EXPECT_EQ(OpenKivEncodeFile(nullptr), nullptr);
}

// Refused before TinyXML sees them, on the host's thread with its stack.
TEST_F(EncodedFileExports, HostileNestingAndCrowdedElementsGiveNull) {
  using kiv::encoding::EncodeDataFileText;
  using kiv::encoding::PadForDataFile;
  for (const auto& hostile : kiv::test::HostileXmlTexts("safetylibrary")) {
    EXPECT_EQ(Open(EncodeDataFileText(PadForDataFile(hostile.text))), nullptr) << hostile.name;
  }
}

// Whatever C runtime locale the host set (the tests run in some: see
// KIV_TEST_CRT_LOCALE), these end at their first element as in the "C"
// locale: opened as every malformed document is, not nested without end.
TEST_F(EncodedFileExports, TextsALocaleWouldNestOpenAsMalformed) {
  using kiv::encoding::EncodeDataFileText;
  using kiv::encoding::PadForDataFile;
  for (const auto& hostile : kiv::test::LocaleHostileXmlTexts("safetylibrary")) {
    KivXmlDocument* document = Open(EncodeDataFileText(PadForDataFile(hostile.text)));
    EXPECT_NE(document, nullptr) << hostile.name;
    CloseKivEncodeFile(document);
  }
}

}  // namespace
