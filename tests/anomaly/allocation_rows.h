// A call of an export, and the loop that makes each of its allocations fail
// in turn: the first, then the second, ... until a call runs through with
// every allocation granted.
#ifndef KIV_TESTS_ANOMALY_ALLOCATION_ROWS_H
#define KIV_TESTS_ANOMALY_ALLOCATION_ROWS_H

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <string>
#include <type_traits>
#include <vector>

#include "anomaly/allocation_hook.h"

namespace kiv::test {

// The window of the call under test. A row's call wraps the export (and
// nothing else) in Armed: which allocation fails is the loop's choice.
struct AllocationWindow {
  std::size_t fail_at = 0;    // 0: none, only counted
  std::size_t min_bytes = 0;  // only allocations of at least this size count
  bool from_then_on = false;  // and every later one fails too
  AllocationCount seen;
};
AllocationWindow& CurrentWindow();

template <typename Call>
auto Armed(Call&& call) {
  AllocationWindow& window = CurrentWindow();
  ArmAllocationFailure(window.fail_at, window.min_bytes, window.from_then_on);
  if constexpr (std::is_void_v<decltype(call())>) {
    call();
    window.seen = DisarmAllocationFailure();
  } else {
    auto result = call();
    window.seen = DisarmAllocationFailure();
    return result;
  }
}

struct ExportCall {
  std::string name;
  // Makes the fixture again before every call (files, records, buffers).
  std::function<void()> prepare;
  // One call through Armed; everything it returned and did, as text.
  std::function<std::string()> call;
  // What a call may return and do when an allocation failed: its failure
  // value, the old files. A call that returns and does exactly what it does
  // with all its memory is accepted too (it managed without).
  std::function<bool(const std::string&)> failed_cleanly;
  // The same call again, all allocations granted, from what the failed one
  // left, must do what a call does on the fresh fixture. Not for calls that
  // consume their argument (the release functions).
  bool call_again = true;
};

// What the call accepts as a clean failure: exactly one of these texts.
std::function<bool(const std::string&)> OneOf(std::vector<std::string> texts);

struct AllocationTally {
  std::size_t points = 0;     // allocations that were made to fail
  std::size_t recovered = 0;  // of them, those the call managed without
  std::size_t milliseconds = 0;
};

// Runs `row` for N = 1, 2, ... and checks each failure, the call after it
// and that nothing leaked (LeakSanitizer): first with the Nth allocation
// failing alone, then with it and every later one failing (the memory ran
// out for good: what the failure's own clean-up allocates fails too). Adds
// the row's tally (of the first kind) to the report printed at the end of
// the program.
AllocationTally CheckEveryAllocation(const ExportCall& row, std::size_t min_bytes = 0);

// The exports whose rows have run in this program so far (the names of the
// rows up to any " (...)").
std::vector<std::string> CheckedExports();

// The same for a first call in a process, whose one-time work (a path
// built and kept, tables made) meets the failure: each call runs in a child
// process forked from this one, which must not have called the library.
// The second call, all allocations granted, does what the first does with
// its memory; nothing leaks.
AllocationTally CheckEveryAllocationOfAFirstCall(const ExportCall& row);

}  // namespace kiv::test

#endif
