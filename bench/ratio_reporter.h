// A console reporter that also keeps the best bytes per second and the best
// CPU time per iteration of each benchmark, so that a benchmark program can
// print library/peer ratios.
#ifndef KIV_BENCH_RATIO_REPORTER_H
#define KIV_BENCH_RATIO_REPORTER_H

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace kiv::bench {

// The console output as usual, and the best figures of each benchmark kept
// for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // Colours only on a terminal, so that redirected output stays plain text.
  RatioReporter() : ConsoleReporter(isatty(fileno(stdout)) ? OO_Defaults : OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) {
      if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
      // CPU time: the figures stay comparable on a busy machine.
      const double cpu = run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
      double& best_cpu = best_cpu_seconds_[run.run_name.function_name];
      if (best_cpu == 0 || cpu < best_cpu) best_cpu = cpu;
      auto counter = run.counters.find("bytes_per_second");
      if (counter == run.counters.end()) continue;
      double& best = best_[run.run_name.function_name];
      best = std::max(best, static_cast<double>(counter->second));
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // Bytes per second of `name`, 0 when it did not run.
  double Best(const std::string& name) const {
    auto found = best_.find(name);
    return found == best_.end() ? 0 : found->second;
  }

  // CPU seconds per iteration of `name`, 0 when it did not run.
  double BestCpuSeconds(const std::string& name) const {
    auto found = best_cpu_seconds_.find(name);
    return found == best_cpu_seconds_.end() ? 0 : found->second;
  }

 private:
  std::map<std::string, double> best_;
  std::map<std::string, double> best_cpu_seconds_;
};

inline void PrintRatio(const RatioReporter& reporter, const char* library, const char* peer) {
  double mine = reporter.Best(library), theirs = reporter.Best(peer);
  if (mine <= 0 || theirs <= 0) return;
  std::printf("%-28s %9.1f MB/s\n%-28s %9.1f MB/s\n  ratio library/peer: %.3f\n", library, mine / 1e6, peer,
              theirs / 1e6, mine / theirs);
}

}  // namespace kiv::bench

#endif
