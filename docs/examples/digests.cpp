// Digests: MD5 and CRC-32 of a buffer and of a file, its size, a random text.
#include <cstdio>

#include "KivUtils.h"
#include "example_support.h"

int main() {
  const char data[] = "hello";
  KivWChar md5[33];  // 32 hexadecimal digits and a terminator
  GetBufferMD5(data, 5, md5);
  std::printf("MD5 of \"hello\": %s\n", example::Utf8(md5).c_str());
  example::Check(example::Utf8(md5) == "5d41402abc4b2a76b9719d911017c592", "GetBufferMD5");

  // The same bytes in a file.
  std::FILE* file = std::fopen("example-digests.bin", "wb");
  example::Check(file != nullptr && std::fwrite(data, 1, 5, file) == 5 && std::fclose(file) == 0, "fixture");
  const KivWChar* path = KIV_WTEXT("example-digests.bin");
  GetFileMD5(path, md5);
  const unsigned crc = static_cast<unsigned>(CalcFileCrc(path));
  std::printf("file: MD5 %s, CRC-32 %08x, %d bytes\n", example::Utf8(md5).c_str(), crc, CalcFileSize(path));
  example::Check(example::Utf8(md5) == "5d41402abc4b2a76b9719d911017c592", "GetFileMD5");
  example::Check(crc == 0x3610a686u && CalcFileSize(path) == 5, "CalcFileCrc, CalcFileSize");

  // A missing file: the digest of no bytes, CRC and size 0.
  GetFileMD5(KIV_WTEXT("no-such-file.bin"), md5);
  example::Check(example::Utf8(md5) == "d41d8cd98f00b204e9800998ecf8427e", "GetFileMD5 of a missing file");

  KivWChar letters[9];  // count + 1 units
  example::Check(GetRandString(letters, 8) == 1, "GetRandString");
  std::printf("random letters: %s\n", example::Utf8(letters).c_str());
  std::remove("example-digests.bin");
  return 0;
}
