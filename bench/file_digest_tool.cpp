// Runs one digest export of the library on one file and prints its result,
// for bench/file_digests to time as a whole process beside md5sum, openssl
// and crc_reader.
//
//   file_digest_tool md5 PATH   prints the GetFileMD5 text
//   file_digest_tool crc PATH   prints the CalcFileCrc bits as 8 hex digits
#include <cstdio>
#include <cstring>
#include <string>

#include "KivUtils.h"

namespace {

// The library takes UTF-16 paths; the benchmark's paths are ASCII.
std::u16string Widen(const char* text) {
  std::u16string wide;
  for (; *text != '\0'; ++text) wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(*text)));
  return wide;
}

int Usage() {
  std::fprintf(stderr, "usage: file_digest_tool md5|crc PATH\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return Usage();
  std::u16string path = Widen(argv[2]);

  if (std::strcmp(argv[1], "md5") == 0) {
    KivWChar text[33];
    GetFileMD5(path.c_str(), text);
    for (int i = 0; i < 32; ++i) std::putchar(static_cast<char>(text[i]));
    std::putchar('\n');
    return 0;
  }
  if (std::strcmp(argv[1], "crc") == 0) {
    std::printf("%08x\n", static_cast<unsigned>(CalcFileCrc(path.c_str())));
    return 0;
  }
  return Usage();
}
