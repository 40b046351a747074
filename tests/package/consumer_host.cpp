// A C++ host of a released KivUtils, built outside the source tree against
// the unpacked Linux archive: through find_package(KivUtils) and through
// pkg-config. The header's declarations have C linkage in C++ too. The one
// argument is the package's version.
#include <cstdio>
#include <string>
#include <vector>

#include "KivUtils.h"

namespace {

int failures = 0;

void Check(bool condition, const char* what) {
  if (!condition) {
    ++failures;
    std::printf("FAILED: %s\n", what);
  }
}

}  // namespace

int main(int argc, char** argv) {
  Check(argc == 2 && std::string(argv[1]) == KIVUTILS_VERSION_STRING, "KIVUTILS_VERSION_STRING is the package's");

  // The cipher's round trip, through the library's two calls.
  const std::basic_string<KivWChar> text = KIV_WTEXT("packaged text");
  std::vector<unsigned char> cipher(2 * text.size() + 32);
  const uint32_t length = KivEncrypt(text.c_str(), static_cast<uint32_t>(text.size()), cipher.data());
  Check(length > 0 && length % 16 == 0, "KivEncrypt");
  std::vector<KivWChar> plain(length / 2 + 1);
  Check(KivDecrypt(cipher.data(), length, plain.data()) == static_cast<int>(text.size()) && text == plain.data(),
        "KivDecrypt");

  // This program's own file, by its ASCII path.
  const std::string self = argv[0];
  const std::basic_string<KivWChar> path(self.begin(), self.end());
  Check(CalcFileSize(path.c_str()) > 0, "CalcFileSize");

  std::printf("C++ host of KivUtils %s: %s\n", KIVUTILS_VERSION_STRING,
              failures == 0 ? "all checks passed" : "some checks failed");
  return failures == 0 ? 0 : 1;
}
