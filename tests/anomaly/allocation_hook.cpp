/*
 * Makes chosen allocations fail on purpose so tests can exercise out-of-memory paths. It replaces
 * the C allocation functions and every `operator new` form. Once `ArmAllocationFailure` has run,
 * requests of at least the minimum size made on the arming thread are counted, and the Nth one, or
 * the Nth and all later ones, is refused. Requests that are let through go to AddressSanitizer's
 * allocator if it is linked, or else to glibc's. Each `operator new` forwards to the next
 * definition of itself and is counted only once. `DisarmAllocationFailure` stops the counting and
 * reports the count and whether any request was refused.
 */
#include "anomaly/allocation_hook.h"

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <new>

// AddressSanitizer's allocator, under the names it exports beside the
// interposed ones; in a build without it, glibc's own.
extern "C" {
void* __interceptor_malloc(std::size_t) __attribute__((weak));
void* __interceptor_calloc(std::size_t, std::size_t) __attribute__((weak));
void* __interceptor_realloc(void*, std::size_t) __attribute__((weak));
void* __interceptor_aligned_alloc(std::size_t, std::size_t) __attribute__((weak));
int __interceptor_posix_memalign(void**, std::size_t, std::size_t) __attribute__((weak));
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
}

namespace {

// The release store when arming, paired with the acquire load in `RefuseThis`, makes the other
// fields visible before any request is judged.
std::atomic<bool> g_armed{false};
pthread_t g_thread;
// This is the 1-based index of the request to refuse; 0 counts requests but never refuses one.
std::size_t g_fail_at = 0;
std::size_t g_min_bytes = 0;
bool g_from_then_on = false;
// These are written only from allocations on `g_thread`.
std::size_t g_counted = 0;
bool g_failed = false;
// The next operator new may allocate through malloc (libstdc++'s does): one
// request, counted once.
thread_local int t_inside_new = 0;

// Example with fail_at=3 and min_bytes=16: requests of 8, 32, 64 and 16 bytes go uncounted, count
// 1, count 2, and count 3, so the last one is refused. A fifth counted request passes unless
// from_then_on is set.
bool RefuseThis(std::size_t bytes) {
  if (!g_armed.load(std::memory_order_acquire) || t_inside_new > 0 || !pthread_equal(pthread_self(), g_thread)) {
    return false;
  }
  if (bytes < g_min_bytes) return false;
  ++g_counted;
  // With from_then_on set, every count from `g_fail_at` onward is refused; otherwise only the
  // exact count is.
  if (g_fail_at == 0 || (g_from_then_on ? g_counted < g_fail_at : g_counted != g_fail_at)) return false;
  g_failed = true;
  return true;
}

#if __SIZEOF_SIZE_T__ == 8
// This is the mangling letter for `size_t` at this width, used to build the operator names below.
#define KIV_SIZE "m"
#else
#define KIV_SIZE "j"
#endif

// Finds the definition that follows this object in symbol lookup order, so each `operator new`
// reaches the one it replaces.
template <typename Function>
Function Next(const char* name) {
  return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

using New = void* (*)(std::size_t);
using NewNothrow = void* (*)(std::size_t, const std::nothrow_t&);
using NewAligned = void* (*)(std::size_t, std::align_val_t);
using NewAlignedNothrow = void* (*)(std::size_t, std::align_val_t, const std::nothrow_t&);

// The operator new that would have run, asked once the window allows.
template <typename Function, typename... Args>
void* CallNext(Function next, Args... args) {
  // The depth keeps the `malloc` calls made inside the next `operator new` from being counted or
  // refused a second time.
  ++t_inside_new;
  void* block = next(args...);
  --t_inside_new;
  return block;
}

}  // namespace

namespace kiv::test {

// All fields are set before the release store that arms the hook.
void ArmAllocationFailure(std::size_t fail_at, std::size_t min_bytes, bool from_then_on) {
  g_thread = pthread_self();
  g_fail_at = fail_at;
  g_min_bytes = min_bytes;
  g_from_then_on = from_then_on;
  g_counted = 0;
  g_failed = false;
  g_armed.store(true, std::memory_order_release);
}

AllocationCount DisarmAllocationFailure() {
  g_armed.store(false, std::memory_order_release);
  // The counters are read after disarming, so no later request can change them.
  return AllocationCount{g_counted, g_failed};
}

}  // namespace kiv::test

// The build hides symbols by default; these must be seen by the libraries.
#define KIV_REPLACEMENT __attribute__((visibility("default")))

extern "C" {

KIV_REPLACEMENT void* malloc(std::size_t bytes) {
  if (RefuseThis(bytes)) return nullptr;
  // The weak declarations resolve to null when AddressSanitizer is absent, which selects glibc.
  return __interceptor_malloc ? __interceptor_malloc(bytes) : __libc_malloc(bytes);
}

KIV_REPLACEMENT void* calloc(std::size_t count, std::size_t size) {
  // The refusal is judged on the product `count * size`.
  if (RefuseThis(count * size)) return nullptr;
  return __interceptor_calloc ? __interceptor_calloc(count, size) : __libc_calloc(count, size);
}

KIV_REPLACEMENT void* realloc(void* block, std::size_t bytes) {
  // A failed realloc leaves the old block as it was.
  if (bytes > 0 && RefuseThis(bytes)) return nullptr;
  // When `bytes` is 0 the request is never refused or counted.
  return __interceptor_realloc ? __interceptor_realloc(block, bytes) : __libc_realloc(block, bytes);
}

KIV_REPLACEMENT void* aligned_alloc(std::size_t alignment, std::size_t bytes) {
  if (RefuseThis(bytes)) return nullptr;
  // Without AddressSanitizer, `__libc_memalign` serves as the aligned allocator.
  return __interceptor_aligned_alloc ? __interceptor_aligned_alloc(alignment, bytes)
                                     : __libc_memalign(alignment, bytes);
}

KIV_REPLACEMENT int posix_memalign(void** block, std::size_t alignment, std::size_t bytes) {
  // A refusal reports `ENOMEM` and leaves `*block` untouched.
  if (RefuseThis(bytes)) return ENOMEM;
  if (__interceptor_posix_memalign) return __interceptor_posix_memalign(block, alignment, bytes);
  *block = __libc_memalign(alignment, bytes);
  // The glibc fallback signals failure only through a null block, so a null result is turned into
  // `ENOMEM`.
  return *block != nullptr ? 0 : ENOMEM;
}

}  // extern "C"

KIV_REPLACEMENT void* operator new(std::size_t bytes) {
  // The lookup runs once, on the first call, and is kept in a local static.
  static const New next = Next<New>("_Znw" KIV_SIZE);
  // A refusal throws, just as a real allocation failure would.
  if (RefuseThis(bytes)) throw std::bad_alloc();
  return CallNext(next, bytes);
}

KIV_REPLACEMENT void* operator new[](std::size_t bytes) {
  static const New next = Next<New>("_Zna" KIV_SIZE);
  if (RefuseThis(bytes)) throw std::bad_alloc();
  return CallNext(next, bytes);
}

KIV_REPLACEMENT void* operator new(std::size_t bytes, const std::nothrow_t& tag) noexcept {
  static const NewNothrow next = Next<NewNothrow>("_Znw" KIV_SIZE "RKSt9nothrow_t");
  // The nothrow forms report a refusal by returning null instead of throwing.
  if (RefuseThis(bytes)) return nullptr;
  return CallNext(next, bytes, tag);
}

KIV_REPLACEMENT void* operator new[](std::size_t bytes, const std::nothrow_t& tag) noexcept {
  static const NewNothrow next = Next<NewNothrow>("_Zna" KIV_SIZE "RKSt9nothrow_t");
  if (RefuseThis(bytes)) return nullptr;
  return CallNext(next, bytes, tag);
}

KIV_REPLACEMENT void* operator new(std::size_t bytes, std::align_val_t alignment) {
  static const NewAligned next = Next<NewAligned>("_Znw" KIV_SIZE "St11align_val_t");
  if (RefuseThis(bytes)) throw std::bad_alloc();
  return CallNext(next, bytes, alignment);
}

KIV_REPLACEMENT void* operator new[](std::size_t bytes, std::align_val_t alignment) {
  static const NewAligned next = Next<NewAligned>("_Zna" KIV_SIZE "St11align_val_t");
  if (RefuseThis(bytes)) throw std::bad_alloc();
  return CallNext(next, bytes, alignment);
}

KIV_REPLACEMENT void* operator new(std::size_t bytes, std::align_val_t alignment, const std::nothrow_t& tag) noexcept {
  static const NewAlignedNothrow next = Next<NewAlignedNothrow>("_Znw" KIV_SIZE "St11align_val_tRKSt9nothrow_t");
  if (RefuseThis(bytes)) return nullptr;
  return CallNext(next, bytes, alignment, tag);
}

KIV_REPLACEMENT void* operator new[](std::size_t bytes, std::align_val_t alignment,
                                     const std::nothrow_t& tag) noexcept {
  static const NewAlignedNothrow next = Next<NewAlignedNothrow>("_Zna" KIV_SIZE "St11align_val_tRKSt9nothrow_t");
  if (RefuseThis(bytes)) return nullptr;
  return CallNext(next, bytes, alignment, tag);
}
