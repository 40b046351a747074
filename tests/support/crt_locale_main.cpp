// GoogleTest's main, after setting the C runtime's locale that the run names
// in KIV_TEST_CRT_LOCALE, as a host sets it before its first call into the
// library; KIV_TEST_CRT_LOCALE_DIFFERS names what it must change, for the
// run to prove something (see SetCrtLocaleOrExit).
#include <gtest/gtest.h>

#include <cstdlib>

#include "support/crt_locale.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (const char* name = std::getenv("KIV_TEST_CRT_LOCALE")) {
    const char* differs = std::getenv("KIV_TEST_CRT_LOCALE_DIFFERS");
    kiv::test::SetCrtLocaleOrExit(name, differs == nullptr ? "" : differs);
  }
  return RUN_ALL_TESTS();
}
