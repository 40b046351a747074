// kivtool encrypt and decrypt: the library's string cipher, its ciphertext
// written as hexadecimal text.
#include <vector>

#include "cipher/string_cipher.h"
#include "commands.h"
#include "platform/platform.h"

namespace kiv::tool {

namespace {

// The cipher's block size: decryption takes only a nonzero whole number of these blocks, and
// encryption sizes its output buffer with one extra block.
constexpr std::size_t kBlockBytes = 16;

// Reads two hex digits per byte, left to right. An odd length or any pair that ParseHex rejects
// yields nothing, so "0a1" fails on its length. Empty text yields an empty vector, which Decrypt
// then refuses.
std::optional<std::vector<std::uint8_t>> ParseHexBytes(WStringView text) {
  if (text.size() % 2 != 0) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const auto byte = ParseHex(text.substr(i, 2));
    if (!byte) return std::nullopt;
    bytes.push_back(static_cast<std::uint8_t>(*byte));
  }
  return bytes;
}

int Encrypt(const Args& args) {
  const WString& text = args.positional[0];
  // The byte count is that of the ANSI conversion, because the cipher encrypts the ANSI form
  // rather than the wide characters.
  const std::size_t length = platform::WideToAnsi(text, platform::CodePage::kSystemAnsi).size();
  if (length == 0) return Fail("encrypt", "the text is empty");
  // The cipher writes the nibble text, a zero byte and whole blocks.
  std::vector<std::uint8_t> out(2 * length + 1 + kBlockBytes);
  // The cipher gets the wide text plus the ANSI byte count. The returned size is how many leading
  // bytes of out hold ciphertext, and only those are printed.
  const std::uint32_t size = cipher::EncryptText(text.c_str(), static_cast<std::uint32_t>(length), out.data());
  if (size == 0) return Fail("encrypt", "the text cannot be converted to the ANSI code page");
  PrintLine(HexText(out.data(), size));
  return kSuccess;
}

int Decrypt(const Args& args) {
  const auto bytes = ParseHexBytes(args.positional[0]);
  if (!bytes) return Fail("decrypt", "not hexadecimal text (two digits a byte)");
  // An empty vector passes ParseHexBytes, so it is refused here together with a partial final
  // block.
  if (bytes->empty() || bytes->size() % kBlockBytes != 0) {
    return Fail("decrypt", "the ciphertext is not whole blocks of 16 bytes");
  }
  PrintLine(Narrow(cipher::DecryptText(bytes->data(), bytes->size())));
  return kSuccess;
}

}  // namespace

int RunEncrypt(const Words& words) {
  return RunCommand({"encrypt",
                     {},
                     1,
                     1,
                     "usage: kivtool encrypt TEXT\n"
                     "prints the string cipher's ciphertext of TEXT (its ANSI form) as hexadecimal\n"},
                    words, Encrypt);
}

int RunDecrypt(const Words& words) {
  return RunCommand({"decrypt",
                     {},
                     1,
                     1,
                     "usage: kivtool decrypt HEX\n"
                     "prints the text of the string cipher's ciphertext given as hexadecimal\n"},
                    words, Decrypt);
}

}  // namespace kiv::tool
