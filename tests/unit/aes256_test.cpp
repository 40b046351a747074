#include "cipher/aes256.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kiv::cipher {
namespace {

std::vector<std::uint8_t> FromHex(const std::string& hex) {
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes.push_back(static_cast<std::uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

std::string ToHex(const std::uint8_t* bytes, std::size_t count) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (std::size_t i = 0; i < count; ++i) {
    hex.push_back(kDigits[bytes[i] >> 4]);
    hex.push_back(kDigits[bytes[i] & 0x0F]);
  }
  return hex;
}

Aes256Key KeyFromHex(const std::string& hex) {
  const std::vector<std::uint8_t> bytes = FromHex(hex);
  Aes256Key key{};
  std::copy(bytes.begin(), bytes.end(), key.begin());
  return key;
}

const Aes256Key kFips197Key = KeyFromHex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");

TEST(Aes256, Fips197AppendixC3) {
  const std::vector<std::uint8_t> plaintext = FromHex("00112233445566778899aabbccddeeff");
  std::uint8_t block[kBlockBytes];
  Aes256Encryptor(kFips197Key).EncryptBlock(plaintext.data(), block);
  EXPECT_EQ(ToHex(block, kBlockBytes), "8ea2b7ca516745bfeafc49904b496089");
  Aes256Decryptor(kFips197Key).DecryptBlock(block, block);
  EXPECT_EQ(ToHex(block, kBlockBytes), "00112233445566778899aabbccddeeff");
}

// NIST SP 800-38A, F.2.5 and F.2.6 (CBC-AES256). Its initialisation vector
// is folded into the first plaintext block, which a zero vector then chains
// exactly as the example does.
TEST(Aes256, CbcMatchesSp800_38aInBothDirectionsAndInPlace) {
  const Aes256Key key = KeyFromHex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
  std::vector<std::uint8_t> plaintext = FromHex(
      "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
      "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710");
  const std::vector<std::uint8_t> iv = FromHex("000102030405060708090a0b0c0d0e0f");
  for (std::size_t i = 0; i < kBlockBytes; ++i) plaintext[i] ^= iv[i];
  const std::string ciphertext =
      "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"
      "39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b";

  std::vector<std::uint8_t> out(plaintext.size());
  Aes256Encryptor(key).EncryptCbc(plaintext.data(), out.data(), 4);
  EXPECT_EQ(ToHex(out.data(), out.size()), ciphertext);

  std::vector<std::uint8_t> buffer = plaintext;
  Aes256Encryptor(key).EncryptCbc(buffer.data(), buffer.data(), 4);
  EXPECT_EQ(ToHex(buffer.data(), buffer.size()), ciphertext);

  Aes256Decryptor(key).DecryptCbc(out.data(), buffer.data(), 4);
  EXPECT_EQ(buffer, plaintext);
  Aes256Decryptor(key).DecryptCbc(out.data(), out.data(), 4);
  EXPECT_EQ(out, plaintext);
}

// CBC over zero blocks with a zero vector iterates the block cipher: a
// thousand rounds of feedback reach every table entry. The last block was
// made with: head -c 16000 /dev/zero | openssl enc -aes-256-cbc -nopad
// -K <the FIPS-197 key> -iv 00000000000000000000000000000000 | tail -c 16
TEST(Aes256, ThousandfoldIterationMatchesOpenSsl) {
  std::vector<std::uint8_t> buffer(1000 * kBlockBytes, 0);
  Aes256Encryptor(kFips197Key).EncryptCbc(buffer.data(), buffer.data(), 1000);
  EXPECT_EQ(ToHex(buffer.data() + buffer.size() - kBlockBytes, kBlockBytes), "a5ee6799c190df6c5be35ef1efc5db1b");
  Aes256Decryptor(kFips197Key).DecryptCbc(buffer.data(), buffer.data(), 1000);
  EXPECT_EQ(buffer, std::vector<std::uint8_t>(1000 * kBlockBytes, 0));
}

TEST(Aes256, NoBlocksWritesNothing) {
  std::uint8_t byte = 0xA5;
  Aes256Encryptor(kFips197Key).EncryptCbc(&byte, &byte, 0);
  Aes256Decryptor(kFips197Key).DecryptCbc(&byte, &byte, 0);
  EXPECT_EQ(byte, 0xA5);
}

}  // namespace
}  // namespace kiv::cipher
