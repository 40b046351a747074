// The log: one stamped line appended to KivLogcat.txt beside the library.
#include <cstdio>

#include "KivUtils.h"
#include "example_support.h"

int main() {
  // "%s" takes a KivWChar text, "%hs" an 8-bit one, as the Windows C runtime's wide printf.
  const int result =
      KivLogcat(KIV_WTEXT("phone %s connected, %d package(s) queued, %hs"), KIV_WTEXT("2b4c:0001"), 3, "ready");
  std::printf("KivLogcat: %d\n", result);
  example::Check(result == 0, "KivLogcat");
  return 0;
}
