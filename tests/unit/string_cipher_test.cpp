#include "cipher/string_cipher.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/test_files.h"

namespace kiv::cipher {
namespace {

// Deciphers what the built-in key makes of one plaintext block.
std::string DecryptPlainBlock(std::vector<std::uint8_t> block) {
  block.resize(kBlockBytes, 0);
  Aes256Encryptor(StringCipherKey()).EncryptCbc(block.data(), block.data(), 1);
  return test::Narrow(DecryptText(block.data(), block.size()).c_str());
}

struct DecodeCase {
  const char* what;
  std::vector<std::uint8_t> plaintext;
  const char* text;
};

const DecodeCase kDecodeCases[] = {
    // An odd count before the zero byte pairs the last byte with that zero,
    // whose low nibble decodes to 6: 0x7E 0x00 gives 'f'.
    {"odd nibble count", {0x7E, 0x7B, 0x7E}, "af"},
    {"decoded zero ends the text", {0x7E, 0x7B, 0x7E, 0x7C, 0x78, 0x7A, 0x7E, 0x7D}, "ab"},
    {"pairs outside the nibble range decode by the same formula", {0x2C, 0x3B, 0x0C, 0x1C}, "AB"},
    {"zero first byte", {0x00, 0x7E, 0x7B}, ""},
};

TEST(StringCipher, DecodesWhateverTheBlockHolds) {
  for (const DecodeCase& c : kDecodeCases) EXPECT_EQ(DecryptPlainBlock(c.plaintext), c.text) << c.what;
}

}  // namespace
}  // namespace kiv::cipher
