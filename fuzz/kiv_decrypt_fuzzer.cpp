// Any bytes decipher, as KivDecrypt, into an output of exactly len / 2 + 1
// units; and the input's ASCII characters come back through KivEncrypt and
// KivDecrypt. The first byte's top bit also enciphers the terminator.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "KivUtils.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

// The output buffer is filled with 0xFFFF first, so a terminator that was never written would show
// as a nonzero unit.
void DecryptArbitraryBytes(const std::uint8_t* data, std::uint32_t len) {
  std::vector<KivWChar> out(len / 2 + 1, KivWChar(0xFFFF));
  const int units = KivDecrypt(data, len, out.data());
  // The buffer holds len / 2 + 1 units, so at most len / 2 may be text. For example, len 17 gives
  // 9 units, of which at most 8 are text.
  Check(units >= 0 && static_cast<std::uint32_t>(units) <= len / 2);
  if (len == 0) return;
  // Inputs shorter than 16 bytes must decipher to no text at all.
  if (len < 16) Check(units == 0);
  Check(out[static_cast<std::size_t>(units)] == 0);
  for (int i = 0; i < units; ++i) Check(out[static_cast<std::size_t>(i)] != 0);
}

void RoundTripAscii(const std::uint8_t* data, std::size_t size) {
  std::vector<KivWChar> text;
  for (std::size_t i = 0; i < size; ++i) {
    if ((data[i] & 0x7F) != 0) text.push_back(static_cast<KivWChar>(data[i] & 0x7F));
  }
  const std::size_t chars = text.size();
  text.push_back(0);
  const auto len = static_cast<std::uint32_t>(chars + (size > 0 && (data[0] & 0x80) != 0 ? 1 : 0));
  if (len == 0) return;

  // padded is 2 * len rounded up to 16. With len 17, 34 rounds up to 48. With len 8 the result is
  // 16, so cipher gets 17 bytes: P bytes and 2 * len + 1.
  const std::size_t padded = (2 * std::size_t{len} + 15) / 16 * 16;
  std::vector<unsigned char> cipher(padded > 2 * std::size_t{len} ? padded : padded + 1);
  Check(KivEncrypt(text.data(), len, cipher.data()) == padded);

  std::vector<KivWChar> back(padded / 2 + 1);
  // The unit count must equal chars even when the terminator was enciphered too.
  Check(KivDecrypt(cipher.data(), static_cast<std::uint32_t>(padded), back.data()) == static_cast<int>(chars));
  for (std::size_t i = 0; i <= chars; ++i) Check(back[i] == text[i]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Inputs over 1 MiB are skipped, which keeps the cast to uint32_t and the 2 * len arithmetic in
  // range.
  if (size > (1u << 20)) return 0;
  DecryptArbitraryBytes(data, static_cast<std::uint32_t>(size));
  RoundTripAscii(data, size);
  return 0;
}
