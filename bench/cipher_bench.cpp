// The string cipher of a 32-character text (64 bytes of ciphertext): one
// KivEncrypt and one KivDecrypt per iteration, through the shared library as
// a host calls them, beside OpenSSL's EVP AES-256-CBC enciphering and
// deciphering the same 64 bytes with the same key, a context set up for each
// call. Both count the 64 ciphertext bytes, so the ratio library/peer says
// what the whole export pair costs against the bare cipher.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "KivUtils.h"
#include "ratio_reporter.h"

namespace {

using kiv::bench::PrintRatio;
using kiv::bench::RatioReporter;

const char kLibraryCipher[] = "cipher/KivUtils_KivEncrypt_KivDecrypt";
const char kOpenSslCipher[] = "cipher/OpenSSL_EVP_aes_256_cbc";

constexpr std::uint32_t kTextChars = 32;
constexpr std::size_t kCipherBytes = 2 * kTextChars;  // a multiple of 16: no padding block
const char kText[] = "The quick brown fox jumps over t";
static_assert(sizeof kText - 1 == kTextChars, "32 characters");

// The library's key: its key text and twelve zero bytes.
const unsigned char kKey[32] = {'X', 'l', 'c', 'W', 'e', 'i', 'q', 'o', 'v', 'u',
                                '-', '9', '5', '3', '3', '-', '9', '-', '4', '6'};
const unsigned char kIv[16] = {};

const std::u16string& WideText() {
  static const std::u16string text(kText, kText + kTextChars);
  return text;
}

// The plaintext KivEncrypt enciphers: the nibble text of the 32 characters.
std::vector<unsigned char> NibbleText() {
  std::vector<unsigned char> bytes;
  for (std::size_t i = 0; i < kTextChars; ++i) {
    const auto byte = static_cast<unsigned char>(kText[i]);
    bytes.push_back(static_cast<unsigned char>((byte >> 4) + 0x78));
    bytes.push_back(static_cast<unsigned char>((byte & 0x0F) + 0x7A));
  }
  return bytes;
}

bool OpenSslCrypt(bool encrypt, const unsigned char* in, unsigned char* out) {
  EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
  if (context == nullptr) return false;
  int length = 0, final_length = 0;
  const bool ok = EVP_CipherInit_ex(context, EVP_aes_256_cbc(), nullptr, kKey, kIv, encrypt ? 1 : 0) == 1 &&
                  EVP_CIPHER_CTX_set_padding(context, 0) == 1 &&
                  EVP_CipherUpdate(context, out, &length, in, static_cast<int>(kCipherBytes)) == 1 &&
                  EVP_CipherFinal_ex(context, out + length, &final_length) == 1 &&
                  length + final_length == static_cast<int>(kCipherBytes);
  EVP_CIPHER_CTX_free(context);
  return ok;
}

void LibraryCipher(benchmark::State& state) {
  unsigned char cipher[kCipherBytes + 1];
  KivWChar text[kCipherBytes / 2 + 1];
  for (auto _ : state) {
    benchmark::DoNotOptimize(KivEncrypt(WideText().c_str(), kTextChars, cipher));
    benchmark::DoNotOptimize(KivDecrypt(cipher, kCipherBytes, text));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kCipherBytes));
}

void OpenSslCipher(benchmark::State& state) {
  const std::vector<unsigned char> plain = NibbleText();
  unsigned char cipher[kCipherBytes];
  unsigned char back[kCipherBytes];
  for (auto _ : state) {
    if (!OpenSslCrypt(true, plain.data(), cipher) || !OpenSslCrypt(false, cipher, back)) {
      state.SkipWithError("OpenSSL failed");
      break;
    }
    benchmark::DoNotOptimize(back);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kCipherBytes));
}

}  // namespace

int main(int argc, char** argv) {
  unsigned char mine[kCipherBytes + 1];
  unsigned char theirs[kCipherBytes];
  KivWChar back[kCipherBytes / 2 + 1];
  if (KivEncrypt(WideText().c_str(), kTextChars, mine) != kCipherBytes ||
      !OpenSslCrypt(true, NibbleText().data(), theirs) || std::memcmp(mine, theirs, kCipherBytes) != 0 ||
      KivDecrypt(mine, kCipherBytes, back) != static_cast<int>(kTextChars) || std::u16string(back) != WideText()) {
    std::fprintf(stderr, "the library's ciphertext differs from OpenSSL's, or does not decipher\n");
    return 1;
  }

  benchmark::RegisterBenchmark(kLibraryCipher, LibraryCipher);
  benchmark::RegisterBenchmark(kOpenSslCipher, OpenSslCipher);

  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  std::printf("\nEncipher and decipher %u characters, %zu bytes (ciphertexts agree)\n", kTextChars, kCipherBytes);
  PrintRatio(reporter, kLibraryCipher, kOpenSslCipher);
  return 0;
}
