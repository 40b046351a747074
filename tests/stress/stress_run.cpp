#include "stress/stress_run.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <thread>

#include "stress/log_lines.h"
#include "support/test_files.h"

namespace kiv::test {

namespace fs = std::filesystem;

void RunTogether(int threads, const std::function<void(int thread)>& body) {
  std::atomic<int> ready{0};
  std::vector<std::thread> running;
  for (int t = 0; t < threads; ++t) {
    running.emplace_back([&, t] {
      // A spinning barrier: a blocking one would wake the threads one by one.
      ready.fetch_add(1);
      while (ready.load() < threads) std::this_thread::yield();
      body(t);
    });
  }
  for (std::thread& thread : running) thread.join();
}

std::string CompareWithLoneRuns(Workload& workload, int rounds) {
  workload.Open();
  std::vector<std::vector<std::string>> together(kStressThreads);
  RunTogether(kStressThreads, [&](int thread) {
    for (int round = 0; round < rounds; ++round)
      together[static_cast<std::size_t>(thread)].push_back(workload.Run(thread, round));
  });
  std::ostringstream differences;
  for (int thread = 0; thread < kStressThreads; ++thread) {
    const std::string alone = workload.Run(thread, rounds);
    for (int round = 0; round < rounds; ++round) {
      const std::string& seen = together[static_cast<std::size_t>(thread)][static_cast<std::size_t>(round)];
      if (seen != alone) {
        differences << "thread " << thread << " round " << round << ": \"" << seen.substr(0, 300) << "\", alone \""
                    << alone.substr(0, 300) << "\"\n";
      }
    }
  }
  workload.Close();
  return differences.str();
}

namespace {

// first-calls NAME DIR: the workload's first calls in this process, on
// kStressThreads threads at once, against the lone calls after them.
int FirstCalls(const std::string& name, const fs::path& dir) {
  for (const NamedWorkload& named : Workloads()) {
    if (name != named.name) continue;
    const std::unique_ptr<Workload> workload = named.make();
    workload->Prepare(dir);
    const std::string differences = CompareWithLoneRuns(*workload, 1);
    std::cerr << differences;
    return differences.empty() ? 0 : 1;
  }
  std::cerr << "no workload " << name << '\n';
  return 2;
}

// log-writer TOKEN INDEX DIR: kStressThreads writers, numbered from
// INDEX * kStressThreads, that start when DIR/go appears (after this
// process has made DIR/ready-INDEX).
int LogWriter(const std::string& token, int index, const fs::path& dir) {
  WriteFile(dir / ("ready-" + std::to_string(index)), "");
  while (!fs::exists(dir / "go")) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::atomic<int> failed{0};
  RunTogether(kStressThreads, [&](int thread) { failed += WriteMarkedLines(token, index * kStressThreads + thread); });
  return failed == 0 ? 0 : 1;
}

}  // namespace

int RunChildRole(const std::vector<std::string>& arguments) {
  if (arguments.size() == 3 && arguments[0] == "first-calls") return FirstCalls(arguments[1], arguments[2]);
  if (arguments.size() == 4 && arguments[0] == "log-writer") {
    return LogWriter(arguments[1], std::stoi(arguments[2]), arguments[3]);
  }
  std::cerr << "unknown child role\n";
  return 2;
}

}  // namespace kiv::test
