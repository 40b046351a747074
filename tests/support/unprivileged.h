// Running part of a test as a user without privileges (POSIX): the tests
// run as root here, who reads and writes any file and may give any owner.
#ifndef KIV_TESTS_SUPPORT_UNPRIVILEGED_H
#define KIV_TESTS_SUPPORT_UNPRIVILEGED_H

#if !defined(_WIN32)
#include <sys/types.h>

#include <functional>
#include <optional>

namespace kiv::test {

// The user and group "nobody" that ExitStatusWithoutPrivileges runs as.
constexpr uid_t kNobody = 65534;

// Runs `body` in a child process without privileges (as "nobody" when this
// runs as root) and gives its exit status; nothing when the child could not
// be made or could not drop its privileges.
std::optional<int> ExitStatusWithoutPrivileges(const std::function<int()>& body);

}  // namespace kiv::test
#endif

#endif
