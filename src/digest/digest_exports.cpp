// Exports of the digests and checksums.
#include <cstdint>
#include <limits>

#include "KivUtils.h"
#include "boundary/export_guard.h"
#include "digest/digest_text.h"
#include "digest/file_digests.h"
#include "digest/md5.h"
#include "digest/rand_string.h"
#include "platform/platform.h"

using kiv::boundary::Guarded;

extern "C" {

// `digest` must point to 16 bytes and `output` to kDigestTextUnits (33) units. If either is null,
// nothing is written.
KIV_API void KIV_CALL MD5ToString(const unsigned char* digest, KivWChar* output) {
  if (digest == nullptr || output == nullptr) return;
  kiv::digest::WriteDigestText(digest, output);
}

// A null `data` is hashed as empty whatever `length` says, so the output is the text of the
// empty-input digest.
KIV_API KivWChar* KIV_CALL GetBufferMD5(const void* data, uint32_t length, KivWChar* output) {
  if (output == nullptr) return nullptr;
  auto digest = kiv::digest::Md5Of(data, data == nullptr ? 0 : length);
  kiv::digest::WriteDigestText(digest.data(), output);
  return output;
}

// The fallback given to Guarded is the digest of no bytes: Finish on a fresh Md5.
KIV_API KivWChar* KIV_CALL GetFileMD5(const KivWChar* path, KivWChar* output) {
  if (output == nullptr) return nullptr;
  // Whatever happens, the output holds a digest text: of the bytes read.
  auto digest = Guarded(kiv::digest::Md5().Finish(), [&] { return kiv::digest::FileMd5(path); });
  kiv::digest::WriteDigestText(digest.data(), output);
  return output;
}

KIV_API int KIV_CALL CalcFileCrc(const KivWChar* path) {
  // The unsigned CRC is cast to int, so CRCs from 0x80000000 up come back negative. 0 comes both
  // from an unopened file and from the fallback.
  return Guarded(0, [&] { return static_cast<int>(kiv::digest::FileCrc32(path)); });
}

KIV_API int KIV_CALL CalcFileSize(const KivWChar* path) {
  return Guarded(0, [&] {
    auto size = kiv::digest::FileSize(path);
    if (!size) return 0;
    // A size above INT_MAX gives -1. An unopened file gives 0, the same as an empty one.
    if (*size > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) return -1;
    return static_cast<int>(*size);
  });
}

KIV_API int KIV_CALL GetRandString(KivWChar* output, int count) {
  if (output == nullptr || count <= 0) return 0;
  // `output` needs count + 1 units. Two calls that read the same millisecond value get the same
  // seed, and so the same string.
  kiv::digest::FillRandomLetters(output, count, kiv::platform::SystemTimeMilliseconds());
  return 1;
}

}  // extern "C"
