// kivtool md5 and crc: md5sum-style lines for each file; a file that cannot
// be read is reported and the others are still done.
#include <cstdint>
#include <cstdio>

#include "commands.h"
#include "digest/file_digests.h"

namespace kiv::tool {

namespace {

int PrintDigests(const Args& args, std::string (*digest)(const WChar* path)) {
  int status = kSuccess;
  for (const WString& path : args.positional) {
    // The library's digests take an unreadable file as no bytes: the tool
    // tells the two apart before it digests.
    if (!CheckReadable(path)) {
      status = kFailure;
      continue;
    }
    PrintLine(digest(path.c_str()) + "  " + Narrow(path));
  }
  return status;
}

std::string Md5Text(const WChar* path) {
  const digest::Md5Digest digest = digest::FileMd5(path);
  return HexText(digest.data(), digest.size());
}

std::string CrcText(const WChar* path) {
  char text[16];
  std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(digest::FileCrc32(path)));
  return text;
}

}  // namespace

int RunMd5(const Words& words) {
  return RunCommand({"md5",
                     {},
                     1,
                     SIZE_MAX,
                     "usage: kivtool md5 FILE...\n"
                     "prints '<MD5 digest>  <file>' for each file, as md5sum does\n"},
                    words, [](const Args& args) { return PrintDigests(args, Md5Text); });
}

int RunCrc(const Words& words) {
  return RunCommand({"crc",
                     {},
                     1,
                     SIZE_MAX,
                     "usage: kivtool crc FILE...\n"
                     "prints '<CRC-32 as 8 hexadecimal digits>  <file>' for each file\n"},
                    words, [](const Args& args) { return PrintDigests(args, CrcText); });
}

}  // namespace kiv::tool
