// Makes one chosen allocation fail. The test program replaces malloc,
// calloc, realloc, aligned_alloc, posix_memalign and every form of operator
// new; the library and the shared libraries it uses (TinyXML, jsoncpp,
// minizip, zlib, libdeflate, the C and C++ runtimes) call them through the
// dynamic linker, so their allocations are counted too. The real work is
// left to the allocator that would have run otherwise (AddressSanitizer's
// in the sanitizer build, which keeps its checks of the blocks).
//
// Only the thread that armed the hook is counted, and only while it is
// armed: a window around one call of the library.
#ifndef KIV_TESTS_ANOMALY_ALLOCATION_HOOK_H
#define KIV_TESTS_ANOMALY_ALLOCATION_HOOK_H

#include <cstddef>

namespace kiv::test {

struct AllocationCount {
  std::size_t counted = 0;  // allocations of the window (of at least the size asked)
  bool failed = false;      // the chosen one came and was refused
};

// From now on, on this thread, the `fail_at`-th allocation (1 is the
// first) of at least `min_bytes` bytes fails: malloc and its kin return
// null, operator new throws std::bad_alloc, its nothrow forms return null.
// The others succeed, or with `from_then_on` the ones before it only (the
// memory has run out). `fail_at` 0 only counts.
void ArmAllocationFailure(std::size_t fail_at, std::size_t min_bytes = 0, bool from_then_on = false);

// Ends the window and tells what it saw.
AllocationCount DisarmAllocationFailure();

}  // namespace kiv::test

#endif
