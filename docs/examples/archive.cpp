// The archive: every item of a zip extracted into a folder.
//   archive [ARCHIVE]    (by default ExampleApp.apk in the current folder)
#include <cstdio>
#include <string>

#include "KivUtils.h"
#include "example_support.h"

int main(int argc, char** argv) {
  std::string name = argc > 1 ? argv[1] : "ExampleApp.apk";
  KivWString archive(name.begin(), name.end());
  const KivWChar* destination = KIV_WTEXT("example-unpacked");  // created with its missing parents

  const int result = UnZipAllFile(destination, archive.c_str());
  std::printf("UnZipAllFile: %d\n", result);
  example::Check(result == 1, "UnZipAllFile");
  // 1 means every item was extracted; 0 that some (or all) were not.
  const int size = CalcFileSize(KIV_WTEXT("example-unpacked/assets/readme.txt"));
  std::printf("assets/readme.txt: %d bytes\n", size);
  example::Check(size > 0, "the extracted file");

  example::Check(UnZipAllFile(destination, KIV_WTEXT("no-such-archive.zip")) == 0, "a missing archive");
  return 0;
}
