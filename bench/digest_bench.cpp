// In-memory digests of 1 MiB: the library's MD5 (GetBufferMD5, called through
// the shared library as a host calls it) beside OpenSSL's MD5, and the CRC-32
// of libdeflate, which the library takes as it stands, beside zlib's crc32()
// as reference figures. After the run, the ratios library/peer.
//
// Google Benchmark's own flags apply, e.g. --benchmark_repetitions=5; with
// repetitions the best run of each benchmark makes the ratio.
#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <openssl/evp.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "KivUtils.h"
#include "ratio_reporter.h"

namespace {

using kiv::bench::PrintRatio;
using kiv::bench::RatioReporter;

// The buffer every benchmark digests, and the byte count each reports through SetBytesProcessed,
// so every MB/s figure is for this 1 MiB.
constexpr std::size_t kBufferBytes = 1024 * 1024;

// These names register the benchmarks and are looked up again by PrintRatio after the run, so each
// must be spelled the same in both places.
const char kLibraryMd5[] = "md5/KivUtils_GetBufferMD5";
const char kOpenSslMd5[] = "md5/OpenSSL_EVP_md5";
const char kLibdeflateCrc32[] = "crc32/libdeflate_crc32";
const char kZlibCrc32[] = "crc32/zlib_crc32";

// Built on the first call and kept for the process. The fixed seed gives the same bytes on every
// run, and each byte is the low 8 bits of one generator output.
const std::vector<unsigned char>& Buffer() {
  static const std::vector<unsigned char> buffer = [] {
    std::vector<unsigned char> bytes(kBufferBytes);
    std::mt19937 generator(20240521);
    for (auto& byte : bytes) byte = static_cast<unsigned char>(generator());
    return bytes;
  }();
  return buffer;
}

// Keeps the first 32 characters of the library's text, each narrowed to char, so that main can
// compare it as a std::string with OpenSSL's text.
std::string LibraryMd5Text(const std::vector<unsigned char>& data) {
  KivWChar text[33];
  GetBufferMD5(data.data(), static_cast<std::uint32_t>(data.size()), text);
  return std::string(text, text + 32);
}

// Turns the 16-byte MD5 into 32 lowercase hex digits; hex holds two digits plus the terminator
// snprintf writes.
std::string OpenSslMd5Text(const std::vector<unsigned char>& data) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(data.data(), data.size(), digest, &length, EVP_md5(), nullptr);
  std::string text;
  char hex[3];
  for (unsigned i = 0; i < length; ++i) {
    std::snprintf(hex, sizeof hex, "%02x", digest[i]);
    text += hex;
  }
  return text;
}

// The output array sits outside the loop. DoNotOptimize and ClobberMemory keep the compiler from
// dropping a call whose result nobody reads.
void LibraryMd5(benchmark::State& state) {
  const auto& data = Buffer();
  KivWChar text[33];
  for (auto _ : state) {
    GetBufferMD5(data.data(), static_cast<std::uint32_t>(data.size()), text);
    benchmark::DoNotOptimize(text);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(data.size()));
}

// The digest is looked up once, outside the timed loop, so each iteration times only EVP_Digest.
void OpenSslMd5(benchmark::State& state) {
  const auto& data = Buffer();
  const EVP_MD* md5 = EVP_md5();
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  for (auto _ : state) {
    EVP_Digest(data.data(), data.size(), digest, &length, md5, nullptr);
    benchmark::DoNotOptimize(digest);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(data.size()));
}

// The CRC is a plain value, so DoNotOptimize alone keeps the call.
void LibdeflateCrc32(benchmark::State& state) {
  const auto& data = Buffer();
  for (auto _ : state) {
    std::uint32_t crc = libdeflate_crc32(0, data.data(), data.size());
    benchmark::DoNotOptimize(crc);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(data.size()));
}

void ZlibCrc32(benchmark::State& state) {
  const auto& data = Buffer();
  for (auto _ : state) {
    // crc32(0, Z_NULL, 0) yields zlib's starting value, 0, so this matches libdeflate_crc32
    // started from 0.
    uLong crc = crc32(crc32(0L, Z_NULL, 0), data.data(), static_cast<uInt>(data.size()));
    benchmark::DoNotOptimize(crc);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(data.size()));
}

}  // namespace

// Both digests are checked before any timing. If the library's text differs, even only in letter
// case, the program exits with 1 and prints no ratio.
int main(int argc, char** argv) {
  const std::string mine = LibraryMd5Text(Buffer()), theirs = OpenSslMd5Text(Buffer());
  if (mine != theirs) {
    std::fprintf(stderr, "MD5 digests differ: library %s, OpenSSL %s\n", mine.c_str(), theirs.c_str());
    return 1;
  }
  const auto& data = Buffer();
  // The same check for the two CRC-32 implementations on the same buffer.
  if (libdeflate_crc32(0, data.data(), data.size()) != crc32(0L, data.data(), static_cast<uInt>(data.size()))) {
    std::fprintf(stderr, "CRC-32 values of libdeflate and zlib differ\n");
    return 1;
  }

  benchmark::RegisterBenchmark(kLibraryMd5, LibraryMd5);
  benchmark::RegisterBenchmark(kOpenSslMd5, OpenSslMd5);
  benchmark::RegisterBenchmark(kLibdeflateCrc32, LibdeflateCrc32);
  benchmark::RegisterBenchmark(kZlibCrc32, ZlibCrc32);

  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  // The ratios use the best bytes per second the reporter kept. PrintRatio prints nothing for a
  // pair when either benchmark was filtered out or failed.
  std::printf("\nMD5 of %zu bytes (digests agree: %s)\n", kBufferBytes, mine.c_str());
  PrintRatio(reporter, kLibraryMd5, kOpenSslMd5);
  std::printf("\nCRC-32 of %zu bytes, references (the library's CRC is libdeflate's)\n", kBufferBytes);
  PrintRatio(reporter, kLibdeflateCrc32, kZlibCrc32);
  return 0;
}
