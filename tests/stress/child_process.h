// This test program started again as a child process: a fresh process whose
// library has made no call yet, so that its one-time initialisations race
// for real.
#ifndef KIV_TESTS_STRESS_CHILD_PROCESS_H
#define KIV_TESTS_STRESS_CHILD_PROCESS_H

#include <memory>
#include <string>
#include <vector>

namespace kiv::test {

class ChildProcess {
 public:
  // Starts this program with `arguments` (plain words: no spaces or
  // quotes); null when it cannot be started.
  static std::unique_ptr<ChildProcess> StartSelf(const std::vector<std::string>& arguments);
  virtual ~ChildProcess() = default;
  // Waits for the child's end: its exit code, -1 when it did not exit.
  virtual int Wait() = 0;
};

}  // namespace kiv::test

#endif
