// What the stress tests share: threads released together, the workloads of
// the exports the host guide calls safe from several threads, and the roles
// this program plays when it starts itself again.
#ifndef KIV_TESTS_STRESS_STRESS_RUN_H
#define KIV_TESTS_STRESS_STRESS_RUN_H

#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace kiv::test {

constexpr int kStressThreads = 8;

// Runs body(0) ... body(threads - 1), each on its own thread; no thread
// starts its body before every thread is ready to.
void RunTogether(int threads, const std::function<void(int thread)>& body);

// One kind of work on the library, as several threads of a host do it.
class Workload {
 public:
  virtual ~Workload() = default;
  // Fixtures in `dir`, made without calling the library.
  virtual void Prepare(const std::filesystem::path& dir) = 0;
  // What the threads share, made by one thread before they start (a
  // document they all look things up in, a file beside the library).
  virtual void Open() {}
  virtual void Close() {}
  // The work of `thread` in `round`: a text of every result, the same in
  // every round and whatever the other threads do meanwhile.
  virtual std::string Run(int thread, int round) = 0;
};

using WorkloadMaker = std::unique_ptr<Workload> (*)();
struct NamedWorkload {
  const char* name;
  WorkloadMaker make;
};
const std::vector<NamedWorkload>& Workloads();
inline void PrintTo(const NamedWorkload& workload, std::ostream* out) { *out << workload.name; }

// Runs the workload on kStressThreads threads released together, `rounds`
// times each, then every thread's work once alone: "" when every result
// matched the lone one, else what differed.
std::string CompareWithLoneRuns(Workload& workload, int rounds);

// The child's side of a test that starts this program again: the roles it
// plays, by name, with their arguments; the exit code.
int RunChildRole(const std::vector<std::string>& arguments);

}  // namespace kiv::test

#endif
