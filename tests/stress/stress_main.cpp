// The stress tests' program; started again by its own tests with "--child"
// and a role, it plays that role instead (see stress_run.h).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "stress/stress_run.h"

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "--child") == 0) {
    return kiv::test::RunChildRole(std::vector<std::string>(argv + 2, argv + argc));
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
