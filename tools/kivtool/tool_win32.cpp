// The tool's Windows side (linked with -municode): arguments arrive as UTF-16,
// so a file name outside the ANSI code page still names its file.
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>

#include "commands.h"

namespace kiv::tool {

WString ProfilePath(const WString& path) {
  wchar_t* full = _wfullpath(nullptr, path.c_str(), 0);
  if (full == nullptr) return path;
  WString result(full);
  std::free(full);
  return result;
}

}  // namespace kiv::tool

int wmain(int argc, wchar_t** argv) {
  // Data files, digests and records go in and out byte for byte, without
  // CR LF.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stdin), _O_BINARY);
  kiv::tool::Words words;
  for (int i = 1; i < argc; ++i) words.emplace_back(argv[i]);
  return kiv::tool::Run(words);
}
