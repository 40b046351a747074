/*
 * A C host built as Visual C++ builds one, linked against KivUtils.lib: the
 * plain C exports answer as the header says, through the import library's
 * undecorated cdecl names and both names of the shared entry points.
 */
#include "KivUtils.h"
#include "msvc_host_support.h"

static int SameText(const KivWChar *a, const char *b) {
  while (*b != 0 && *a == (KivWChar)(unsigned char)*b) ++a, ++b;
  return *a == 0 && *b == 0;
}

int HostMain(void) {
  KivWChar digest[33];
  HOST_CHECK(GetBufferMD5("abc", 3, digest) == digest);
  HOST_CHECK(SameText(digest, "900150983cd24fb0d6963f7d28e17f72"));

  KivWChar letters[9];
  HOST_CHECK(GetRandString(letters, 8) == 1);
  HOST_CHECK(letters[8] == 0);

  KivWChar base64[9];
  HOST_CHECK(Base64Encode(KIV_WTEXT("abcd"), 4, base64) == 8);
  HOST_CHECK(SameText(base64, "YWJjZA=="));

  /* Shared entry points, under both names. */
  HOST_CHECK(GetPhoneName() == 0);
  HOST_CHECK(Base64Decode() == 0);
  CloseSafetyLibrary(0);
  CloseKivEncodeFile(0);
  HOST_CHECK(OpenKivEncodeFile(KIV_WTEXT("no such file.dat")) == 0);
  return 0;
}
