/*
 * Runs the loops declared in allocation_rows.h. A row's call is made once with the shared window
 * only counting, to get the reference text. It is then made again with the Nth counted allocation
 * refused, for N = 1, 2, ..., until a call sees no refusal. The window is one static object that
 * Armed reads inside the row's call, so each loop sets fail_at just before a call and puts it back
 * to 0 just after. In-process rows run two passes; first-call rows fork a child per N. Tallies
 * gather in a static map keyed by row name, which a gtest environment prints at the end and
 * CheckedExports reads.
 */
#include "anomaly/allocation_rows.h"

#include <gtest/gtest.h>
#include <sanitizer/lsan_interface.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <utility>

namespace kiv::test {

namespace {

// Far more than any export makes: a loop that gets here never ends.
constexpr std::size_t kMostPoints = 100000;

// Sorted by name, so the report comes out in name order and a row "Foo" stands right beside its
// "Foo (first call)".
std::map<std::string, AllocationTally>& Tallies() {
  static std::map<std::string, AllocationTally> tallies;
  return tallies;
}

// Runs once after all tests. Each line shows the points refused, those the call managed without,
// and the milliseconds, summed over every run of that row name. Nothing is printed when no row
// ran.
class Report : public ::testing::Environment {
 public:
  void TearDown() override {
    if (Tallies().empty()) return;
    std::printf("allocation points checked per call (of them, managed without), time:\n");
    for (const auto& [name, tally] : Tallies()) {
      std::printf("  %-52s %5zu (%zu) %6zu ms\n", name.c_str(), tally.points, tally.recovered, tally.milliseconds);
    }
  }
};

// Registers during static initialization, before main runs the tests; gtest owns the environment,
// and the pointer is kept only so the call is made.
const auto* const g_report = ::testing::AddGlobalTestEnvironment(new Report);

}  // namespace

std::vector<std::string> CheckedExports() {
  std::vector<std::string> names;
  for (const auto& [name, tally] : Tallies()) {
    // Cuts at the first " (", so "Foo (first call)" becomes "Foo"; a name without it stays whole
    // because find returns npos. A name is skipped only when it equals the last one kept.
    std::string export_name = name.substr(0, name.find(" ("));
    if (names.empty() || names.back() != export_name) names.push_back(std::move(export_name));
  }
  return names;
}

// One window for the whole process, not one per thread; the hook itself counts only the thread
// that armed it.
AllocationWindow& CurrentWindow() {
  static AllocationWindow window;
  return window;
}

std::function<bool(const std::string&)> OneOf(std::vector<std::string> texts) {
  return [texts = std::move(texts)](const std::string& got) {
    return std::find(texts.begin(), texts.end(), got) != texts.end();
  };
}

namespace {

// One pass over every allocation point of the row; returns how many were refused and how many of
// those the call managed without.
AllocationTally FailEachInTurn(const ExportCall& row, std::size_t min_bytes, bool from_then_on) {
  SCOPED_TRACE(from_then_on ? "the Nth allocation and every later one fail" : "the Nth allocation fails");
  AllocationWindow& window = CurrentWindow();
  // fail_at 0 makes this a counting run; assigning a fresh window also clears `seen` from any
  // earlier row.
  window = AllocationWindow{0, min_bytes, from_then_on, {}};
  row.prepare();
  // The reference is the call with all memory granted; `made`, that call's allocation count,
  // appears only in messages.
  const std::string reference = row.call();
  const std::size_t made = window.seen.counted;

  // The break below stops at the first failure this pass adds; if the test had already failed
  // before the pass, every point still runs.
  const bool failed_before = ::testing::Test::HasFailure();
  AllocationTally tally;
  for (std::size_t n = 1; n <= kMostPoints; ++n) {
    row.prepare();
    window.fail_at = n;
    const std::string got = row.call();
    window.fail_at = 0;
    // No refusal means N went past the last allocation, so the call ran fully and must match the
    // reference. For example, a call with 12 counted allocations ends the loop at N = 13, after 12
    // points.
    if (!window.seen.failed) {
      EXPECT_EQ(got, reference) << "with all " << window.seen.counted << " allocations granted";
      break;
    }
    ++tally.points;
    if (got == reference) {
      ++tally.recovered;
    } else {
      EXPECT_TRUE(row.failed_cleanly(got)) << "allocation " << n << " of " << made << " refused, the call gave\n"
                                           << got << "\ninstead of its failure; with the memory it gives\n"
                                           << reference;
    }
    // fail_at is 0 again, so this repeat only counts; it starts from whatever the refused call
    // left, without prepare.
    if (row.call_again) {
      EXPECT_EQ(row.call(), reference) << "the call after allocation " << n << " failed";
    }
    if (!failed_before && ::testing::Test::HasFailure()) break;  // one report per row is enough
  }
  // One check covers every call of this pass. The recoverable form reports leaks and returns a
  // nonzero count instead of ending the process.
  EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0) << "memory leaked (LeakSanitizer's report above)";
  return tally;
}

}  // namespace

AllocationTally CheckEveryAllocation(const ExportCall& row, std::size_t min_bytes) {
  SCOPED_TRACE(row.name);
  const auto start = std::chrono::steady_clock::now();
  // The tally returned and reported is that of the lone-failure pass; the from-then-on pass adds
  // only expectations, though its time is included.
  AllocationTally tally = FailEachInTurn(row, min_bytes, false);
  FailEachInTurn(row, min_bytes, true);
  tally.milliseconds = static_cast<std::size_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
  // operator[] creates an empty tally on first use, so repeated runs of one row name add up.
  AllocationTally& total = Tallies()[row.name];
  total.points += tally.points;
  total.recovered += tally.recovered;
  total.milliseconds += tally.milliseconds;
  return tally;
}

namespace {

// What a child says by its exit status.
enum ChildVerdict { kFailedCleanly = 0, kWrongFailure = 1, kWrongSecondCall = 2, kLeaked = 3, kNoFailure = 4 };

// Runs `body` in a child process and returns its exit status (-1: it died,
// a crash or std::terminate).
template <typename Body>
int InChild(Body&& body) {
  // Empties the stdio buffers so that pending output is not copied into the child.
  std::fflush(nullptr);
  const pid_t child = ::fork();
  // _exit skips atexit handlers and static destructors, so the child never runs gtest's teardown
  // or the report; only the low 8 bits of body's return reach the parent.
  if (child == 0) ::_exit(body());
  int status = 0;
  // A failed fork, a failed wait, or a child ended by a signal all read as -1.
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

}  // namespace

AllocationTally CheckEveryAllocationOfAFirstCall(const ExportCall& row) {
  SCOPED_TRACE(row.name);
  const auto start = std::chrono::steady_clock::now();
  AllocationWindow& window = CurrentWindow();
  window = AllocationWindow{};
  // The reference comes from a first call too, and back through a pipe.
  int pipe_ends[2];
  EXPECT_EQ(::pipe(pipe_ends), 0);
  // The reference comes from a child as well, so it too is a first call, and the parent stays a
  // process that has not called the library.
  InChild([&] {
    row.prepare();
    const std::string reference = row.call();
    return ::write(pipe_ends[1], reference.data(), reference.size()) == static_cast<ssize_t>(reference.size()) ? 0 : 1;
  });
  ::close(pipe_ends[1]);
  std::string reference;
  char buffer[4096];
  for (ssize_t got; (got = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0;) reference.append(buffer, got);
  ::close(pipe_ends[0]);

  AllocationTally tally;
  for (std::size_t n = 1; n <= kMostPoints; ++n) {
    // Each child gets its own copy of the window through fork, so setting fail_at there never
    // touches the parent's.
    const int verdict = InChild([&] {
      row.prepare();
      window.fail_at = n;
      const std::string got = row.call();
      window.fail_at = 0;
      if (!window.seen.failed) return kNoFailure;
      if (got != reference && !row.failed_cleanly(got)) {
        std::fprintf(stderr, "first call, allocation %zu refused: %s\n", n, got.c_str());
        return kWrongFailure;
      }
      // A second call in the same child, with everything granted, must give the reference.
      const std::string again = row.call();
      if (again != reference) {
        std::fprintf(stderr, "first call, allocation %zu refused, then the second call: %s\n", n, again.c_str());
        return kWrongSecondCall;
      }
      return __lsan_do_recoverable_leak_check() == 0 ? kFailedCleanly : kLeaked;
    });
    if (verdict == kNoFailure) break;
    ++tally.points;
    EXPECT_EQ(verdict, kFailedCleanly) << "allocation " << n << " of the first call refused (1: wrong failure, 2: "
                                       << "wrong second call, 3: leaked, -1: the child died)";
    // Unlike the in-process loop, the first wrong verdict ends the run at once.
    if (verdict != kFailedCleanly) break;
  }
  tally.milliseconds = static_cast<std::size_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
  // Assigned, not added: a later run of the same row replaces the earlier tally.
  Tallies()[row.name + " (first call)"] = tally;
  return tally;
}

}  // namespace kiv::test
