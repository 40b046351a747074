/*
 * Runs a callback in a forked child. A root child first drops supplementary groups, then its
 * group, then its user, in that order because after setuid it could change neither of the others.
 * The parent returns the child's exit status; an exit of 99, as a failed drop gives, counts as
 * nothing.
 */
#include "support/unprivileged.h"

#if !defined(_WIN32)
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kiv::test {

std::optional<int> ExitStatusWithoutPrivileges(const std::function<int()>& body) {
  constexpr int kNoUser = 99;
  const pid_t child = ::fork();
  if (child < 0) return std::nullopt;
  if (child == 0) {
    if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) {
      ::_exit(kNoUser);
    }
    ::_exit(body());
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) == kNoUser) {
    return std::nullopt;
  }
  return WEXITSTATUS(status);
}

}  // namespace kiv::test
#endif
