// Running code as a host thread with a small stack runs it.
#ifndef KIV_TESTS_SUPPORT_SMALL_STACK_H
#define KIV_TESTS_SUPPORT_SMALL_STACK_H

#include <cstddef>
#include <functional>

namespace kiv::test {

// Runs `body` on a new thread made by the system's own thread call with a
// stack of `bytes`, and waits for it. Wine gives every thread at least
// 1 MiB: there the excess is used up before `body` runs, so that it has no
// more than `bytes` either. A body that overflows the stack ends the test
// program. False when the thread could not be made.
bool RunOnSmallStack(std::size_t bytes, const std::function<void()>& body);

}  // namespace kiv::test

#endif
