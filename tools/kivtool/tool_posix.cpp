// The tool's POSIX side: arguments arrive as UTF-8 and become the library's
// UTF-16; the INI keeper takes any path as it stands.
#include "commands.h"
#include "platform/platform.h"

namespace kiv::tool {

WString ProfilePath(const WString& path) { return path; }

}  // namespace kiv::tool

int main(int argc, char** argv) {
  kiv::tool::Words words;
  for (int i = 1; i < argc; ++i) {
    words.push_back(kiv::platform::AnsiToWide(argv[i], kiv::platform::CodePage::kThreadAnsi));
  }
  return kiv::tool::Run(words);
}
