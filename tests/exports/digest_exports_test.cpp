// The digest exports, called through the built library as a host calls them.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "KivUtils.h"
#include "support/small_stack.h"
#include "support/test_files.h"

namespace {

using kiv::test::Narrow;
using kiv::test::PatternBytes;
using kiv::test::WidePath;
using kiv::test::WriteFile;
using kiv::test::WString;

// A bitwise CRC-32, independent of the library's.
std::uint32_t ReferenceCrc32(const std::string& bytes) {
  // Reflected CRC-32 with an all-ones start and a final inversion. 0u - (crc & 1u) is all ones
  // only when the low bit is set, so the polynomial is XORed in only then.
  std::uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char byte : bytes) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// The library's own buffer digest as ASCII, used as the reference for the file digests.
std::string BufferMd5(const std::string& bytes) {
  KivWChar text[33];
  GetBufferMD5(bytes.data(), static_cast<uint32_t>(bytes.size()), text);
  return Narrow(text);
}

// A null typed as const KivWChar* so it fits the initializer lists of paths.
const KivWChar* NoPath() { return nullptr; }

class DigestExports : public kiv::test::TempDirTest {
 protected:
  WString PathOf(const char* name) { return WidePath(dir_ / name); }
};

TEST(BufferDigest, KnownDigestsAndTheOutputPointer) {
  KivWChar text[34];
  // '#' at index 33 shows that only 32 hex digits and a terminator are written.
  text[33] = '#';
  EXPECT_EQ(GetBufferMD5("abc", 3, text), text);
  EXPECT_EQ(Narrow(text), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(text[33], '#');
  // A zero length gives the empty-input MD5 whatever the data, and a null pointer gives it even
  // with length 5.
  EXPECT_EQ(Narrow(GetBufferMD5("ignored", 0, text)), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(Narrow(GetBufferMD5(nullptr, 0, text)), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(Narrow(GetBufferMD5(nullptr, 5, text)), "d41d8cd98f00b204e9800998ecf8427e");
  // A null output makes the call return null.
  EXPECT_EQ(GetBufferMD5("abc", 3, nullptr), nullptr);
}

TEST(BufferDigest, DigestToText) {
  // The bytes cover every hex digit and include 0x00 and 0x0f, so lower case and leading zeros are
  // checked.
  const unsigned char digest[16] = {0x00, 0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd,
                                    0xef, 0xf0, 0x0f, 0x10, 0x99, 0xa5, 0x5a, 0xff};
  KivWChar text[34];
  text[33] = '#';
  MD5ToString(digest, text);
  EXPECT_EQ(Narrow(text), "000123456789abcdeff00f1099a55aff");
  EXPECT_EQ(text[33], '#');
  // Null for either pointer must just return, with nothing to check.
  MD5ToString(nullptr, text);
  MD5ToString(digest, nullptr);
}

TEST_F(DigestExports, FileDigestEqualsTheBufferDigest) {
  // The sizes include 0, each side of 512 and 65536, and a large size that is not a multiple of
  // either.
  for (std::size_t size : {0, 1, 511, 512, 513, 1024, 65535, 65536, 65537, 300000}) {
    const std::string bytes = PatternBytes(size);
    WriteFile(dir_ / "file.bin", bytes);
    KivWChar text[33];
    EXPECT_EQ(GetFileMD5(PathOf("file.bin").c_str(), text), text);
    EXPECT_EQ(Narrow(text), BufferMd5(bytes)) << size << " bytes";
  }
}

TEST_F(DigestExports, FileThatDoesNotOpenHasTheEmptyDigest) {
  std::filesystem::create_directory(dir_ / "sub");
  const WString missing = PathOf("missing.bin"), directory = PathOf("sub"), empty;
  for (const KivWChar* path : {missing.c_str(), directory.c_str(), empty.c_str(), NoPath()}) {
    // Only the first unit is '#' and the rest are zero, so the expected digest shows that the
    // output was filled.
    KivWChar text[33] = {'#'};
    EXPECT_EQ(GetFileMD5(path, text), text);
    EXPECT_EQ(Narrow(text), "d41d8cd98f00b204e9800998ecf8427e");
  }
  EXPECT_EQ(GetFileMD5(PathOf("missing.bin").c_str(), nullptr), nullptr);
}

TEST_F(DigestExports, CrcOfFiles) {
  WriteFile(dir_ / "check.txt", "123456789");
  // 0xCBF43926 is the well-known CRC-32 check value for "123456789".
  EXPECT_EQ(static_cast<std::uint32_t>(CalcFileCrc(PathOf("check.txt").c_str())), 0xCBF43926u);
  for (std::size_t size : {1, 499, 500, 1000, 1001, 65536, 200001}) {
    const std::string bytes = PatternBytes(size);
    WriteFile(dir_ / "file.bin", bytes);
    EXPECT_EQ(static_cast<std::uint32_t>(CalcFileCrc(PathOf("file.bin").c_str())), ReferenceCrc32(bytes))
        << size << " bytes";
  }
}

// A host may call from a thread it made with a small stack: the file is read
// in large pieces all the same.
TEST_F(DigestExports, FileDigestsOnAThreadWithASmallStack) {
  const std::string bytes = PatternBytes(200001);
  WriteFile(dir_ / "file.bin", bytes);
  const WString path = PathOf("file.bin");
  std::string md5;
  std::uint32_t crc = 0;
  // md5 and crc are captured by reference and compared only after the small-stack thread has run.
  ASSERT_TRUE(kiv::test::RunOnSmallStack(64 * 1024, [&] {
    KivWChar text[33];
    md5 = Narrow(GetFileMD5(path.c_str(), text));
    crc = static_cast<std::uint32_t>(CalcFileCrc(path.c_str()));
  }));
  EXPECT_EQ(md5, BufferMd5(bytes));
  EXPECT_EQ(crc, ReferenceCrc32(bytes));
}

TEST_F(DigestExports, CrcAndSizeAreZeroForFilesThatDoNotOpenOrAreEmpty) {
  WriteFile(dir_ / "empty.bin", "");
  std::filesystem::create_directory(dir_ / "sub");
  const WString empty_file = PathOf("empty.bin"), missing = PathOf("missing.bin"), directory = PathOf("sub"), empty;
  for (const KivWChar* path : {empty_file.c_str(), missing.c_str(), directory.c_str(), empty.c_str(), NoPath()}) {
    // An empty file and one that cannot be opened give the same 0 for both CRC and size.
    EXPECT_EQ(CalcFileCrc(path), 0);
    EXPECT_EQ(CalcFileSize(path), 0);
  }
}

TEST_F(DigestExports, SizeOfFiles) {
  WriteFile(dir_ / "file.bin", PatternBytes(1234));
  EXPECT_EQ(CalcFileSize(PathOf("file.bin").c_str()), 1234);
}

TEST_F(DigestExports, SizesFromTwoGibibytesOnAreMinusOne) {
  struct SizeCase {
    std::uintmax_t size;
    int expected;
  };
  // Sparse files: nothing is written.
  const SizeCase cases[] = {{0x7FFFFFFFu, 0x7FFFFFFF}, {0x80000000u, -1}, {0x100000000ull + 5, -1}};
  for (const auto& c : cases) {
    WriteFile(dir_ / "big.bin", "");
    std::error_code error;
    std::filesystem::resize_file(dir_ / "big.bin", c.size, error);
    // The test is skipped where the filesystem refuses to extend the file.
    if (error) GTEST_SKIP() << "no sparse files here: " << error.message();
    EXPECT_EQ(CalcFileSize(PathOf("big.bin").c_str()), c.expected) << c.size;
  }
}

// The strings that the runtime's generator gives for each of the 1000 seeds.
std::set<std::string> AllRandStrings(int count) {
  std::set<std::string> strings;
  for (std::uint32_t seed = 0; seed < 1000; ++seed) {
    std::uint32_t state = seed;
    std::string letters(static_cast<std::size_t>(count), '?');
    // Letters are filled from last to first, one generator step each; bits 16 to 30 of the state,
    // taken modulo 26, pick the letter.
    for (int i = count - 1; i >= 0; --i) {
      state = state * 214013u + 2531011u;
      letters[static_cast<std::size_t>(i)] = static_cast<char>('a' + ((state >> 16) & 0x7FFF) % 26);
    }
    strings.insert(letters);
  }
  return strings;
}

TEST(RandString, LettersFromTheSeededGeneratorAndATerminator) {
  for (int count : {1, 8, 40}) {
    const std::set<std::string> possible = AllRandStrings(count);
    // count + 2 units of '#': the letters, a terminator at index count, and a last '#' that must
    // survive.
    WString out(static_cast<std::size_t>(count) + 2, '#');
    EXPECT_EQ(GetRandString(out.data(), count), 1);
    EXPECT_EQ(out[static_cast<std::size_t>(count)], 0);
    EXPECT_EQ(out[static_cast<std::size_t>(count) + 1], '#');
    std::string letters = Narrow(out.c_str());
    EXPECT_TRUE(possible.count(letters)) << letters << " is no string of any millisecond";
  }
}

TEST(RandString, RefusesANullBufferAndCountsBelowOne) {
  // -2147483647 - 1 spells INT_MIN because 2147483648 alone is not an int literal.
  for (int count : {0, -1, -2147483647 - 1}) {
    KivWChar out[4] = {'#', '#', '#', '#'};
    EXPECT_EQ(GetRandString(out, count), 0);
    EXPECT_EQ(out[0], '#');
  }
  EXPECT_EQ(GetRandString(nullptr, 8), 0);
}

}  // namespace
