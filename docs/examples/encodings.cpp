// Encodings and data files: Base64 of a text, an encoded data file opened
// and closed, and the two names kept for older hosts.
//   encodings [DATA-FILE]    (by default UbrCustom.dat in the current folder)
#include <cstdio>

#include "KivUtils.h"
#include "example_support.h"

int main(int argc, char** argv) {
  // Base64 of the text's 8-bit form (the ANSI code page): 4 * ceil(5 / 3) + 1 units.
  KivWChar base64[4 * 2 + 1];
  const int written = Base64Encode(KIV_WTEXT("hello"), 5, base64);
  std::printf("Base64Encode: %d characters, %s\n", written, example::Utf8(base64).c_str());
  example::Check(written == 8 && example::Utf8(base64) == "aGVsbG8=", "Base64Encode");

  // A data file: the path is a UTF-16 text.
  std::string name = argc > 1 ? argv[1] : "UbrCustom.dat";
  KivWString path(name.begin(), name.end());  // an ASCII path, unit by unit
  KivXmlDocument* document = OpenKivEncodeFile(path.c_str());
  std::printf("OpenKivEncodeFile(%s): %s\n", name.c_str(), document ? "a document" : "null");
  example::Check(document != nullptr, "OpenKivEncodeFile");
  CloseKivEncodeFile(document);  // CloseSafetyLibrary is the same function

  example::Check(OpenKivEncodeFile(KIV_WTEXT("no-such-file.dat")) == nullptr, "a missing file gives null");

  // Kept for older hosts: no arguments read, nothing written, 0.
  example::Check(GetPhoneName() == 0 && Base64Decode() == 0, "GetPhoneName, Base64Decode");
  return 0;
}
