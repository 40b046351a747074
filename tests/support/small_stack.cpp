/*
 * Runs a callable on a new thread whose stack holds about `bytes`, then joins it. Job carries the
 * size and the callable to the thread and lives in the caller's frame, which the join keeps alive.
 * On Windows, Start measures the stack left below its own frame, and RunBelow spends any excess
 * with alloca before calling the body. Elsewhere the pthread stack size alone sets the limit.
 */
#include "support/small_stack.h"

#if defined(_WIN32)
#include <malloc.h>
#include <windows.h>
#else
#include <pthread.h>
#endif

#include <cstdint>

namespace kiv::test {

namespace {

struct Job {
  std::size_t bytes;
  const std::function<void()>* body;
};

}  // namespace

#if defined(_WIN32)

namespace {

// Between the stack's end and this frame lies what `body` can use.
__attribute__((noinline)) void RunBelow(std::size_t excess, const std::function<void()>& body) {
  if (excess > 0) {
    // The volatile write keeps the allocation from being dropped, and the noinline frame holds it
    // until body returns.
    volatile char* used = static_cast<char*>(alloca(excess));
    used[0] = 0;
  }
  body();
}

DWORD WINAPI Start(void* argument) {
  const Job& job = *static_cast<const Job*>(argument);
  // The stack's reservation begins at its lowest address (what Windows 8's
  // GetCurrentThreadStackLimits gives as its low limit).
  MEMORY_BASIC_INFORMATION stack{};
  VirtualQuery(&stack, &stack, sizeof stack);
  const auto low = reinterpret_cast<std::uintptr_t>(stack.AllocationBase);
  const auto here = reinterpret_cast<std::uintptr_t>(&stack);
  const std::size_t left = here - low;
  // Wine reserves at least 1 MiB. With bytes at 64 KiB, about 960 KiB lies between this frame and
  // the base and goes to alloca; a stack no larger than asked gives an excess of 0.
  RunBelow(left > job.bytes ? left - job.bytes : 0, *job.body);
  return 0;
}

}  // namespace

bool RunOnSmallStack(std::size_t bytes, const std::function<void()>& body) {
  Job job{bytes, &body};
  HANDLE thread = CreateThread(nullptr, bytes, Start, &job, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (thread == nullptr) return false;
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  return true;
}

#else

namespace {

void* Start(void* argument) {
  const Job& job = *static_cast<const Job*>(argument);
  (*job.body)();
  return nullptr;
}

}  // namespace

bool RunOnSmallStack(std::size_t bytes, const std::function<void()>& body) {
  Job job{bytes, &body};
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return false;
  pthread_t thread;
  const bool started =
      pthread_attr_setstacksize(&attributes, bytes) == 0 && pthread_create(&thread, &attributes, Start, &job) == 0;
  pthread_attr_destroy(&attributes);
  if (!started) return false;
  pthread_join(thread, nullptr);
  return true;
}

#endif

}  // namespace kiv::test
