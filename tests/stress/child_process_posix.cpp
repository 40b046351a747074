/*
 * Starts the running test binary again through posix_spawn, using the path read from
 * /proc/self/exe and the given arguments. The pid is kept so that Wait, or else the destructor,
 * reaps the child once.
 */
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>

#include "stress/child_process.h"

extern char** environ;

namespace kiv::test {

namespace {

class PosixChild : public ChildProcess {
 public:
  explicit PosixChild(pid_t pid) : pid_(pid) {}
  ~PosixChild() override {
    if (pid_ > 0) Wait();
  }
  int Wait() override {
    int status = 0;
    // Any failed waitpid, such as one interrupted by a signal, is simply retried until the child
    // is reaped.
    while (::waitpid(pid_, &status, 0) < 0) {
    }
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_;
};

}  // namespace

std::unique_ptr<ChildProcess> ChildProcess::StartSelf(const std::vector<std::string>& arguments) {
  char self[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) return nullptr;
  // readlink adds no terminator; reading at most one byte less than the buffer leaves room for it.
  self[length] = 0;
  std::vector<char*> argv{self};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (::posix_spawn(&pid, self, nullptr, nullptr, argv.data(), environ) != 0) return nullptr;
  return std::make_unique<PosixChild>(pid);
}

}  // namespace kiv::test
