// Exports of the string cipher.
#include <algorithm>
#include <cstdint>

#include "KivUtils.h"
#include "boundary/export_guard.h"
#include "cipher/string_cipher.h"

using kiv::boundary::Guarded;

extern "C" {

KIV_API uint32_t KIV_CALL KivEncrypt(const KivWChar* text, uint32_t len, unsigned char* out) {
  if (len == 0 || out == nullptr) return 0;
  return Guarded(std::uint32_t{0}, [&] { return kiv::cipher::EncryptText(text, len, out); });
}

KIV_API int KIV_CALL KivDecrypt(const unsigned char* data, uint32_t len, KivWChar* out) {
  if (data == nullptr || len == 0 || out == nullptr) return 0;
  return Guarded(0, [&] {
    const kiv::WString text = kiv::cipher::DecryptText(data, len);
    std::copy(text.begin(), text.end(), out);
    out[text.size()] = 0;
    return static_cast<int>(text.size());
  });
}

}  // extern "C"
