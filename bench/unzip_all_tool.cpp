// Runs UnZipAllFile once, for bench/unzip_all to time as a whole process
// beside Info-ZIP's unzip and bsdtar. Built natively and for Windows.
//
//   unzip_all_tool ARCHIVE DEST
#include <cstdio>
#include <string>

#include "KivUtils.h"

namespace {

// The benchmark's paths are ASCII.
std::basic_string<KivWChar> Widen(const char* text) {
  std::basic_string<KivWChar> wide;
  for (; *text != '\0'; ++text) wide.push_back(static_cast<KivWChar>(static_cast<unsigned char>(*text)));
  return wide;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: unzip_all_tool ARCHIVE DEST\n");
    return 2;
  }
  return UnZipAllFile(Widen(argv[2]).c_str(), Widen(argv[1]).c_str()) == 1 ? 0 : 1;
}
