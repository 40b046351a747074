// The string cipher: a short text enciphered and deciphered again.
#include <cstdio>

#include "KivUtils.h"
#include "example_support.h"

int main() {
  const KivWChar* text = KIV_WTEXT("device-token-0042");  // 17 bytes in any ANSI code page
  const uint32_t len = 17;
  // out must hold P bytes (2 * len rounded up to 16: 48) and 2 * len + 1.
  unsigned char cipher[48];
  const uint32_t size = KivEncrypt(text, len, cipher);
  std::printf("KivEncrypt: %u bytes of ciphertext\n", size);
  example::Check(size == 48, "KivEncrypt");

  KivWChar back[48 / 2 + 1];  // len / 2 + 1 units
  const int units = KivDecrypt(cipher, size, back);
  std::printf("KivDecrypt: %d units, \"%s\"\n", units, example::Utf8(back).c_str());
  example::Check(units == 17 && example::Utf8(back) == "device-token-0042", "KivDecrypt");
  return 0;
}
