#include "cipher/string_cipher.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

#include "encoding/nibble_text.h"
#include "platform/platform.h"

namespace kiv::cipher {

namespace {

constexpr char kKeyText[] = "XlcWeiqovu-9533-9-46";
static_assert(sizeof kKeyText - 1 == 20, "the key text is 20 bytes, the rest of the key zero");

constexpr Aes256Key MakeKey() {
  Aes256Key key{};
  for (std::size_t i = 0; i + 1 < sizeof kKeyText; ++i) key[i] = static_cast<std::uint8_t>(kKeyText[i]);
  return key;
}

constexpr Aes256Key kStringCipherKey = MakeKey();

}  // namespace

const Aes256Key& StringCipherKey() { return kStringCipherKey; }

std::uint32_t EncryptText(const WChar* text, std::uint32_t len, std::uint8_t* out) {
  if (text == nullptr || len == 0) return 0;
  const std::string ansi = platform::WideToAnsi(WStringView(text), platform::CodePage::kSystemAnsi);
  if (ansi.empty() && text[0] != 0) return 0;

  // Bytes beyond the terminator are not the text's: stop there rather than
  // read past the converted form.
  const std::size_t count = std::min<std::size_t>(len, ansi.size() + 1);
  const std::size_t nibbles = 2 * count;
  const std::size_t padded = (nibbles + kBlockBytes - 1) / kBlockBytes * kBlockBytes;
  if (padded > std::numeric_limits<std::uint32_t>::max()) return 0;

  for (std::size_t j = 0; j < count; ++j) {
    const auto byte = j < ansi.size() ? static_cast<std::uint8_t>(ansi[j]) : std::uint8_t{0};
    out[2 * j] = encoding::NibbleHigh(byte);
    out[2 * j + 1] = encoding::NibbleLow(byte);
  }
  out[nibbles] = 0;
  // Whatever the host's buffer held after the zero byte would otherwise be
  // enciphered with the text; zeros make the ciphertext depend on the text
  // alone (and equal what hosts with zeroed buffers always got).
  if (nibbles + 1 < padded) std::memset(out + nibbles + 1, 0, padded - nibbles - 1);

  Aes256Encryptor(kStringCipherKey).EncryptCbc(out, out, padded / kBlockBytes);
  return static_cast<std::uint32_t>(padded);
}

WString DecryptText(const std::uint8_t* data, std::size_t len) {
  const std::size_t blocks = len / kBlockBytes;
  if (blocks == 0) return WString();
  std::string plain(blocks * kBlockBytes, '\0');
  Aes256Decryptor(kStringCipherKey).DecryptCbc(data, reinterpret_cast<std::uint8_t*>(plain.data()), blocks);

  const std::string bytes = encoding::NibbleDecode(plain);
  WString text = platform::AnsiToWide(bytes, platform::CodePage::kThreadAnsi);
  // A code page gives at most one unit per byte, and there are at most
  // len / 2 bytes; the cut only guards the host's buffer of len / 2 + 1.
  if (text.size() > len / 2) text.resize(len / 2);
  return text;
}

}  // namespace kiv::cipher
