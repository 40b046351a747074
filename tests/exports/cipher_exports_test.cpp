// The string cipher exports, called through the built library as a host
// calls them.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "KivUtils.h"
#include "support/test_files.h"

namespace {

using kiv::test::Narrow;
using kiv::test::WString;
using Bytes = std::vector<unsigned char>;

Bytes FromHex(const std::string& hex) {
  Bytes bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes.push_back(static_cast<unsigned char>(std::stoul(hex.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

WString Wide(const std::string& ascii) { return WString(ascii.begin(), ascii.end()); }

struct Fixture {
  const char* text;
  std::uint32_t len;
  const char* ciphertext;
};

// Made with OpenSSL over the nibble text, its zero byte and zero bytes up to
// the next multiple of 16, e.g. for abc with len 3:
//   printf '7e7b7e7c7e7d00000000000000000000' | xxd -r -p |
//     openssl enc -aes-256-cbc -nopad -iv 00000000000000000000000000000000
//     -K 586c63576569716f76752d393533332d392d3436000000000000000000000000
// (the key: the text "XlcWeiqovu-9533-9-46" and twelve zero bytes).
const Fixture kOpenSslFixtures[] = {
    {"abc", 3, "b4bb0a49aee0130c10c87f9c0bf2ec8c"},
    // len 4 enciphers the terminator as the pair 78 7a.
    {"abc", 4, "a766cef42c11f1aed2b5d48caf61eac4"},
    // 2 * len = 16: no room for the zero byte in the block.
    {"password", 8, "b7c21c193f7db133effddd27300a257d"},
    {"KivUtils cipher text", 20,
     "c39e18ba6f133bba02a26279ce2aff3aa8e6103f2a6df406868c2446afdfbd18"
     "b3f852465aa8e502c6fd95be904d3c3f"},
};

// The tables are built by the first cipher call of the process. In
// GoogleTest's default order this is the first test of the program that
// enciphers (it is the first in this file and no other export test uses the
// cipher), so its threads race to build them; run shuffled or filtered, it
// only shows that concurrent calls agree.
TEST(CipherThreads, FirstCallsFromManyThreadsAtOnce) {
  std::atomic<bool> go{false};
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&go, &wrong, t] {
      while (!go.load()) std::this_thread::yield();
      for (int round = 0; round < 25; ++round) {
        const Fixture& f = kOpenSslFixtures[(t + round) % 4];
        const Bytes expected = FromHex(f.ciphertext);
        Bytes out(64, 0);
        const WString text = Wide(f.text);
        if ((t + round) % 2 == 0) {
          if (KivEncrypt(text.c_str(), f.len, out.data()) != expected.size() ||
              !std::equal(expected.begin(), expected.end(), out.begin())) {
            ++wrong;
          }
        } else {
          std::vector<KivWChar> back(expected.size() / 2 + 1);
          const int units = KivDecrypt(expected.data(), static_cast<std::uint32_t>(expected.size()), back.data());
          if (units != static_cast<int>(text.size()) || WString(back.data()) != text) ++wrong;
        }
      }
    });
  }
  go = true;
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
}

TEST(KivEncrypt, MatchesOpenSslAndDecryptsBack) {
  for (const Fixture& f : kOpenSslFixtures) {
    SCOPED_TRACE(std::string(f.text) + " len " + std::to_string(f.len));
    const Bytes expected = FromHex(f.ciphertext);
    Bytes out(80, 0xA5);  // the padding must not keep these
    ASSERT_EQ(KivEncrypt(Wide(f.text).c_str(), f.len, out.data()), expected.size());
    EXPECT_EQ(Bytes(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(expected.size())), expected);
    const std::size_t written = std::max<std::size_t>(expected.size(), 2 * f.len + 1);
    if (2 * f.len == expected.size()) {
      EXPECT_EQ(out[2 * f.len], 0) << "the zero byte after the ciphertext";
    }
    EXPECT_TRUE(std::all_of(out.begin() + static_cast<std::ptrdiff_t>(written), out.end(), [](unsigned char b) {
      return b == 0xA5;
    })) << "wrote past 2 * len + 1 and P";

    std::vector<KivWChar> text(expected.size() / 2 + 2, KivWChar('#'));
    const int units = KivDecrypt(out.data(), static_cast<std::uint32_t>(expected.size()), text.data());
    EXPECT_EQ(units, static_cast<int>(std::string(f.text).size()));
    EXPECT_EQ(Narrow(text.data()), f.text);
    EXPECT_EQ(text.back(), KivWChar('#')) << "wrote past len / 2 + 1 units";
  }
}

TEST(KivEncrypt, LenZeroAndNullPointersGiveZeroAndWriteNothing) {
  Bytes out(32, 0xA5);
  EXPECT_EQ(KivEncrypt(KIV_WTEXT("abc"), 0, out.data()), 0u);
  EXPECT_EQ(KivEncrypt(nullptr, 3, out.data()), 0u);
  EXPECT_EQ(KivEncrypt(KIV_WTEXT("abc"), 3, nullptr), 0u);
  EXPECT_EQ(out, Bytes(32, 0xA5));
}

TEST(KivEncrypt, EmptyTextWithItsTerminatorIsOneBlock) {
  Bytes out(32, 0xA5);
  ASSERT_EQ(KivEncrypt(KIV_WTEXT(""), 1, out.data()), 16u);
  KivWChar text[9] = {'#'};
  EXPECT_EQ(KivDecrypt(out.data(), 16, text), 0);
  EXPECT_EQ(text[0], 0);
}

TEST(KivEncrypt, LeftoverBytesInTheBufferDoNotChangeTheCiphertext) {
  for (const char* ascii : {"abc", "KivUtils cipher text", "0123456"}) {
    const WString text = Wide(ascii);
    const auto len = static_cast<std::uint32_t>(text.size());
    Bytes zeros(64, 0x00), ones(64, 0xFF), pattern(64);
    for (std::size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<unsigned char>(i * 37 + 11);
    const std::uint32_t size = KivEncrypt(text.c_str(), len, zeros.data());
    ASSERT_EQ(KivEncrypt(text.c_str(), len, ones.data()), size);
    ASSERT_EQ(KivEncrypt(text.c_str(), len, pattern.data()), size);
    EXPECT_TRUE(std::equal(zeros.begin(), zeros.begin() + size, ones.begin())) << ascii;
    EXPECT_TRUE(std::equal(zeros.begin(), zeros.begin() + size, pattern.begin())) << ascii;
  }
}

TEST(KivEncrypt, SharedStartOfTheNibbleTextSharesTheFirstBlock) {
  // Eight equal characters fill the first 16 nibble bytes.
  Bytes first(48, 0), second(48, 0);
  ASSERT_EQ(KivEncrypt(KIV_WTEXT("abcdefghXYZ"), 11, first.data()), 32u);
  ASSERT_EQ(KivEncrypt(KIV_WTEXT("abcdefgh123"), 11, second.data()), 32u);
  EXPECT_TRUE(std::equal(first.begin(), first.begin() + 16, second.begin()));
  EXPECT_FALSE(std::equal(first.begin() + 16, first.begin() + 32, second.begin() + 16));
}

TEST(KivEncrypt, LenBeyondTheTerminatorStopsThere) {
  const Bytes expected = FromHex(kOpenSslFixtures[1].ciphertext);  // abc with len 4
  for (std::uint32_t len : {5u, 9u, 100u, 0xFFFFFFFFu}) {
    Bytes out(256, 0xA5);
    EXPECT_EQ(KivEncrypt(KIV_WTEXT("abc"), len, out.data()), 16u) << len;
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 16), expected) << len;
    EXPECT_EQ(Bytes(out.begin() + 16, out.end()), Bytes(240, 0xA5)) << len;
  }
}

TEST(KivDecrypt, LessThanOneBlockGivesTheEmptyText) {
  const Bytes data(15, 0x5A);
  for (std::uint32_t len : {1u, 15u}) {
    KivWChar out[3] = {'x', 'y', 'z'};
    EXPECT_EQ(KivDecrypt(data.data(), len, out), 0) << len;
    EXPECT_EQ(out[0], 0) << len;
    EXPECT_EQ(out[1], KivWChar('y')) << len;
  }
  KivWChar out[2] = {'x', 'y'};
  EXPECT_EQ(KivDecrypt(data.data(), 0, out), 0);
  EXPECT_EQ(out[0], KivWChar('x'));
}

TEST(KivDecrypt, BytesAfterTheLastWholeBlockAreIgnored) {
  Bytes data = FromHex(kOpenSslFixtures[2].ciphertext);  // password
  data.resize(31, 0x00);
  std::fill(data.begin() + 16, data.end(), 0x77);
  for (std::uint32_t len : {16u, 17u, 31u}) {
    std::vector<KivWChar> out(len / 2 + 1);
    EXPECT_EQ(KivDecrypt(data.data(), len, out.data()), 8) << len;
    EXPECT_EQ(Narrow(out.data()), "password") << len;
  }
}

TEST(KivDecrypt, NullPointersGiveZeroAndWriteNothing) {
  const Bytes data = FromHex(kOpenSslFixtures[0].ciphertext);
  KivWChar out[9] = {'x'};
  EXPECT_EQ(KivDecrypt(nullptr, 16, out), 0);
  EXPECT_EQ(out[0], KivWChar('x'));
  EXPECT_EQ(KivDecrypt(data.data(), 16, nullptr), 0);
}

struct NonAsciiCase {
  const KivWChar* text;  // and what comes back natively, where UTF-8 keeps everything
  const KivWChar* in_code_page_1252;
  const KivWChar* in_code_page_936;
};

// Under Wine the code page follows the wine process's locale. A character
// the code page lacks comes back as its default character: 0x4E2D and 0x6587
// in 1252, Hangul 0xD55C in both.
const NonAsciiCase kNonAsciiCases[] = {
    {KIV_WTEXT("caf\u00e9"), KIV_WTEXT("caf\u00e9"), KIV_WTEXT("caf\u00e9")},
    {KIV_WTEXT("\u20ac 5"), KIV_WTEXT("\u20ac 5"), KIV_WTEXT("\u20ac 5")},
    {KIV_WTEXT("\u4e2d\u6587"), KIV_WTEXT("??"), KIV_WTEXT("\u4e2d\u6587")},
    {KIV_WTEXT("a\u00e9\u4e2d!"), KIV_WTEXT("a\u00e9?!"), KIV_WTEXT("a\u00e9\u4e2d!")},
    {KIV_WTEXT("\u4e2d\ud55c"), KIV_WTEXT("??"), KIV_WTEXT("\u4e2d?")},
};

TEST(KivCipher, NonAsciiTextsComeBackThroughTheCodePage) {
  const std::string page = kiv::test::AnsiCodePageUnderTest();
  for (const NonAsciiCase& c : kNonAsciiCases) {
    const WString expected(page == "utf-8" ? c.text : page == "936" ? c.in_code_page_936 : c.in_code_page_1252);
    // The ANSI length differs between code pages: len 200 is cut at the
    // terminator on both.
    Bytes cipher(401, 0);
    const std::uint32_t size = KivEncrypt(c.text, 200, cipher.data());
    ASSERT_GT(size, 0u);
    std::vector<KivWChar> out(size / 2 + 1);
    EXPECT_EQ(KivDecrypt(cipher.data(), size, out.data()), static_cast<int>(expected.size()));
    EXPECT_EQ(WString(out.data()), expected) << page;
  }
}

}  // namespace
