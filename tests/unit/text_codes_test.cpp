/*
 * Tests the text codes: a nibble code turning each byte into two non-zero bytes, Base64 with a
 * lenient counting decoder, URL escaping, and the composites built from them. EncodeForUrl chains
 * nibble code, Base64 and escaping, and DecodeFromUrl undoes it. For data files, DecodeEncodedText
 * must give text exactly when DiagnoseEncodedText finds no fault.
 */
#include <gtest/gtest.h>

#include <string>

#include "encoding/base64.h"
#include "encoding/composite_codes.h"
#include "encoding/nibble_text.h"
#include "encoding/url_encoding.h"

namespace kiv::encoding {
namespace {

// Zero is left out because it ends the input. Each byte becomes its high nibble plus 0x78, then
// its low nibble plus 0x7A: 'a' (0x61) gives 0x7E 0x7B, and decoding reverses it since (0x7E - 8)
// << 4 leaves 0x60 in a byte and (0x7B + 6) & 0x0F is 1.
TEST(NibbleText, EncodesEveryByteAsTwoNonZeroBytesAndBack) {
  EXPECT_EQ(NibbleEncode(""), "");
  EXPECT_EQ(NibbleEncode("abc"), "\x7E\x7B\x7E\x7C\x7E\x7D");
  std::string all;
  for (int b = 1; b <= 0xFF; ++b) all.push_back(static_cast<char>(b));
  const std::string encoded = NibbleEncode(all);
  ASSERT_EQ(encoded.size(), 2 * all.size());
  for (std::size_t i = 0; i < encoded.size(); ++i) {
    const auto c = static_cast<unsigned char>(encoded[i]);
    EXPECT_TRUE(i % 2 == 0 ? (c >= 0x78 && c <= 0x87) : (c >= 0x7A && c <= 0x89)) << i;
  }
  EXPECT_EQ(NibbleDecode(encoded), all);
}

TEST(NibbleText, DecodingStopsAtZerosAndPairsAnOddByteWithTheTerminator) {
  // Encoding also stops at the first zero byte, so only "ab" is encoded.
  EXPECT_EQ(NibbleEncode(std::string("ab\0cd", 5)), "\x7E\x7B\x7E\x7C");
  // Decoding stops at an embedded zero as well, keeping only the pair before it.
  EXPECT_EQ(NibbleDecode(std::string("\x7E\x7B\0\x7E\x7C", 5)), "a");
  // An odd last byte decodes with low nibble 6: 0x7E then the zero gives 0x66.
  EXPECT_EQ(NibbleDecode("\x7E\x7B\x7E"), "af");
  // A pair that decodes to 0 ends the text.
  EXPECT_EQ(NibbleDecode("\x7E\x7B\x78\x7A\x7E\x7C"), "a");
  // Pairs the encoder never makes still decode by the same formula.
  EXPECT_EQ(NibbleDecode("AB"), std::string(1, static_cast<char>(((0x41 - 8) << 4) | ((0x42 + 6) & 0x0F))));
}

// The "\xFF\xFE\xFD" and "\xFB\xEF" cases pin the '/' and '+' characters; one or two leftover
// bytes are padded with "==" or "=".
TEST(Base64, EncodesGroupsWithPadding) {
  const struct {
    const char* bytes;
    const char* text;
  } cases[] = {{"", ""},
               {"f", "Zg=="},
               {"fo", "Zm8="},
               {"foo", "Zm9v"},
               {"foob", "Zm9vYg=="},
               {"\xFF\xFE\xFD", "//79"},
               {"\xFB\xEF", "++8="}};
  for (const auto& c : cases) EXPECT_EQ(Base64EncodeBytes(c.bytes), c.text) << c.bytes;
}

// Only count sets how many groups are decoded; where count reaches past the view, the terminator
// is decoded as 0, as are '=' and characters outside the alphabet, so "Ym" with two zeros gives
// 'b', '`' and a zero byte.
TEST(Base64, LenientDecoderCountsGroupsAndNeverRejects) {
  const struct {
    std::string text;
    std::size_t count;
    std::string bytes;
  } cases[] = {
      {"QQ==", 0, ""},
      {"QQ==", 1, ""},
      {"QQ==", 2, ""},
      {"QQ==", 4, std::string("A\0\0", 3)},  // padding is not subtracted
      {"Zm9v", 4, "foo"},
      {"Zm9vYm", 7, std::string("foob`\0", 6)},  // past the text: the terminator
      {"Zm9vYmF", 7, "fooba@"},                  // the 8th character is the terminator
      {"Zm9vYmFy", 6, "foo"},                    // count 6: one group
      {"Z!9v", 4, "d\x0fo"},                     // not in the alphabet: 0
      {"====", 4, std::string(3, '\0')},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Base64DecodeBytes(std::string_view(c.text).substr(0, std::min(c.count, c.text.size())), c.count), c.bytes)
        << c.text << " count " << c.count;
  }
}

// Letters, digits and ".-*_" pass through, each of the six whitespace characters becomes '+', and
// every other byte, including '~', zero and bytes from 0x80 up, becomes '%' with two uppercase hex
// digits.
TEST(UrlEncoding, KeepsUnreservedAndEscapesTheRest) {
  EXPECT_EQ(UrlEncodeText(""), "");
  EXPECT_EQ(UrlEncodeText("aZ09.-*_"), "aZ09.-*_");
  EXPECT_EQ(UrlEncodeText(" \t\n\v\f\r"), "++++++");
  EXPECT_EQ(UrlEncodeText(std::string("+/=%~\0\x7F\x80\xFF", 9)), "%2B%2F%3D%25%7E%00%7F%80%FF");
}

// Hex digits are read in either case; a '%' without two hex digits after it turns the whole result
// into nullopt rather than a partial text.
TEST(UrlEncoding, DecodingUndoesEscapesAndRefusesBrokenOnes) {
  const std::string bytes("a b+/=%\0\x80\xFF", 10);
  EXPECT_EQ(UrlDecodeText(UrlEncodeText(bytes)), bytes);
  EXPECT_EQ(UrlDecodeText("%2b%2F"), "+/");
  for (const char* broken : {"%", "%4", "%G0", "ab%"}) EXPECT_EQ(UrlDecodeText(broken), std::nullopt) << broken;
  EXPECT_EQ(DecodeFromUrl(EncodeForUrl("any text")), "any text");
}

TEST(EncodeForUrl, NibbleThenBase64ThenEscapes) {
  EXPECT_EQ(EncodeForUrl(""), "");
  EXPECT_EQ(EncodeForUrl(std::string("a\0b", 3)), "");
  // "a" -> 7E 7B -> "fns=" with the '=' escaped.
  EXPECT_EQ(EncodeForUrl("a"), "fns%3D");
  const std::string encoded = EncodeForUrl("any text, any length");
  // The URL step leaves none of Base64's '+', '/' or '=' in the output.
  EXPECT_EQ(encoded.find_first_of("+/="), std::string::npos);
}

// Only texts whose length leaves remainder 2 when divided by 3 come back as they were, the rest
// decode to empty, and PadForDataFile makes each length from 1 to 40 round-trip.
TEST(DecodeEncodedText, AcceptsStandardFilesExactlyForLengthsOfRemainderTwo) {
  for (std::size_t n = 1; n <= 40; ++n) {
    std::string text(n, 'x');
    for (std::size_t i = 0; i < n; ++i) text[i] = static_cast<char>('a' + i % 26);
    const std::string decoded = DecodeEncodedText(EncodeDataFileText(text));
    if (n % 3 == 2) {
      EXPECT_EQ(decoded, text) << n;
    } else {
      EXPECT_EQ(decoded, "") << n;
    }
    EXPECT_EQ(DecodeEncodedText(EncodeDataFileText(PadForDataFile(text))), PadForDataFile(text)) << n;
  }
}

// One or two characters after the last group are tolerated, as "\n" and "\r\n" show.
TEST(DecodeEncodedText, TrailingCharactersAfterTheLastGroup) {
  const std::string file = EncodeDataFileText("<a/>\n");  // 5 bytes
  ASSERT_EQ(DecodeEncodedText(file), "<a/>\n");
  EXPECT_EQ(DecodeEncodedText(file + "\n"), "<a/>\n");
  EXPECT_EQ(DecodeEncodedText(file + "\r\n"), "<a/>\n");
  EXPECT_EQ(DecodeEncodedText(file + "\r\n\n"), "");  // remainder 3
  EXPECT_EQ(DecodeEncodedText(""), "");
  EXPECT_EQ(DecodeEncodedText("AB"), "");
  // "AAAA" is a full group, but its zero bytes end the nibble text at once, leaving nothing.
  EXPECT_EQ(DecodeEncodedText("AAAA"), "");
}

// kNotBase64 offsets count characters of the Base64 text, while kNotNibbleText offsets count
// decoded bytes: nibble "ab" is four bytes, so the bad pair after it sits at 4.
TEST(DiagnoseEncodedText, NamesTheFirstRuleBrokenAndAgreesWithTheDecoder) {
  using Fault = EncodedTextFault;
  const std::string file = EncodeDataFileText("<a/>\n");    // 5 bytes: loads
  std::string wrong_length = EncodeDataFileText("<a/>  ");  // 6 bytes
  std::string bad_letter = wrong_length;
  bad_letter[4] = '!';
  std::string inner_padding = wrong_length;
  inner_padding[3] = '=';
  const struct {
    std::string text;
    Fault fault;
    std::size_t offset;
  } cases[] = {
      {file, Fault::kNone, 0},
      {file + "\r\n", Fault::kNone, 0},
      {"", Fault::kEmpty, 0},
      {"AB", Fault::kShort, 0},
      {file + "\r\n\n", Fault::kGroupCount, 0},
      {"AAAA", Fault::kEmptyDocument, 0},
      {wrong_length, Fault::kLength, 6},
      {bad_letter, Fault::kNotBase64, 4},
      {inner_padding, Fault::kNotBase64, 3},
      {"QUJDREVG", Fault::kNotNibbleText, 0},  // "ABCDEF"
      {Base64EncodeBytes(NibbleEncode("ab") + "\x78\x7A" + NibbleEncode("cd")), Fault::kNotNibbleText,
       4},                                                                         // a zero byte
      {Base64EncodeBytes(NibbleEncode("ab") + "\x78"), Fault::kNotNibbleText, 4},  // half a pair
  };
  for (const auto& c : cases) {
    const EncodedTextDiagnosis diagnosis = DiagnoseEncodedText(c.text);
    EXPECT_EQ(diagnosis.fault, c.fault) << c.text;
    EXPECT_EQ(diagnosis.offset, c.offset) << c.text;
    // Diagnosis and decoder must agree: kNone exactly when decoding gives a non-empty text.
    EXPECT_EQ(diagnosis.fault == Fault::kNone, !DecodeEncodedText(c.text).empty()) << c.text;
  }
}

}  // namespace
}  // namespace kiv::encoding
