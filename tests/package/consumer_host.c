/*
 * A C host of a released KivUtils, built outside the source tree against the
 * unpacked archive alone: natively through find_package(KivUtils) and
 * through pkg-config, for Windows by mingw-w64 against libKivUtils.dll.a.
 * The one argument is the package's version, which the header must give.
 */
#include <stdio.h>
#include <string.h>

#include "KivUtils.h"

static int failures;

static void Check(int condition, const char *what) {
  if (!condition) {
    ++failures;
    printf("FAILED: %s\n", what);
  }
}

static int SameText(const KivWChar *text, const char *expected) {
  while (*expected != 0 && *text == (KivWChar)(unsigned char)*expected) ++text, ++expected;
  return *text == 0 && *expected == 0;
}

int main(int argc, char **argv) {
  char numbers[32];
  snprintf(numbers, sizeof numbers, "%d.%d.%d", KIVUTILS_VERSION_MAJOR, KIVUTILS_VERSION_MINOR,
           KIVUTILS_VERSION_PATCH);
  Check(argc == 2 && strcmp(argv[1], KIVUTILS_VERSION_STRING) == 0, "KIVUTILS_VERSION_STRING is the package's");
  Check(strcmp(numbers, KIVUTILS_VERSION_STRING) == 0, "the version numbers spell KIVUTILS_VERSION_STRING");

  KivWChar digest[33];
  Check(GetBufferMD5("abc", 3, digest) == digest && SameText(digest, "900150983cd24fb0d6963f7d28e17f72"),
        "GetBufferMD5");
  KivWChar base64[9];
  Check(Base64Encode(KIV_WTEXT("abcd"), 4, base64) == 8 && SameText(base64, "YWJjZA=="), "Base64Encode");
  Check(GetPhoneName() == 0 && Base64Decode() == 0, "the shared entry point under both names");

  printf("C host of KivUtils %s: %s\n", KIVUTILS_VERSION_STRING,
         failures == 0 ? "all checks passed" : "some checks failed");
  return failures == 0 ? 0 : 1;
}
