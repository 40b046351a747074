// What the host guide promises of threads, tried: every family of exports it
// calls safe on kStressThreads threads released together, in this process
// and as the first calls of a fresh one, each result the same as the lone
// call's; the log's lines from threads and processes at once.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <random>
#include <thread>

#include "stress/child_process.h"
#include "stress/log_lines.h"
#include "stress/stress_run.h"
#include "support/test_files.h"

namespace {

namespace fs = std::filesystem;
using kiv::test::ChildProcess;
using kiv::test::kLinesPerWriter;
using kiv::test::kStressThreads;
using kiv::test::NamedWorkload;

constexpr int kRounds = 4;

class Exports : public kiv::test::TempDirTest, public ::testing::WithParamInterface<NamedWorkload> {};

TEST_P(Exports, ConcurrentCallsGiveTheLoneCallsResults) {
  const std::unique_ptr<kiv::test::Workload> workload = GetParam().make();
  workload->Prepare(dir_);
  EXPECT_EQ(kiv::test::CompareWithLoneRuns(*workload, kRounds), "");
}

// The one-time work of the library (tables, routines chosen for the
// processor, paths) races for real only in a process that has made no call.
TEST_P(Exports, FirstCallsOfAFreshProcessGiveTheLoneCallsResults) {
  const auto child = ChildProcess::StartSelf({"--child", "first-calls", GetParam().name, dir_.string()});
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(child->Wait(), 0);
}

INSTANTIATE_TEST_SUITE_P(Stress, Exports, ::testing::ValuesIn(kiv::test::Workloads()),
                         [](const ::testing::TestParamInfo<NamedWorkload>& info) { return info.param.name; });

class LogLines : public kiv::test::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    fs::remove(log_);
  }
  void TearDown() override {
    fs::remove(log_);
    TempDirTest::TearDown();
  }
  std::string Read() const {
    std::ifstream in(log_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  void ExpectEveryLineWhole(int writers) {
    const kiv::test::LineCount count = kiv::test::CountMarkedLines(Read(), token_, writers);
    const std::size_t expected = static_cast<std::size_t>(writers) * kLinesPerWriter;
    std::cout << writers << " writers: " << count.whole << " of " << expected << " lines whole, "
              << expected - std::min(expected, count.whole) << " lost, " << count.torn << " torn\n";
    EXPECT_EQ(count.whole, expected);
    EXPECT_EQ(count.torn, 0u);
    EXPECT_EQ(count.repeated, 0u);
  }

  const fs::path log_ = kiv::test::LibraryDirectory(KIV_TEST_LIBRARY_DIR) / "KivLogcat.txt";
  const std::string token_ = "stress" + std::to_string(std::random_device{}());
};

TEST_F(LogLines, ThreadsAtOnceLoseAndTearNoLine) {
  std::atomic<int> failed{0};
  kiv::test::RunTogether(kStressThreads, [&](int thread) { failed += kiv::test::WriteMarkedLines(token_, thread); });
  EXPECT_EQ(failed.load(), 0);
  ExpectEveryLineWhole(kStressThreads);
}

TEST_F(LogLines, ProcessesAtOnceLoseAndTearNoLine) {
  constexpr int kProcesses = 4;
  std::vector<std::unique_ptr<ChildProcess>> children;
  for (int p = 0; p < kProcesses; ++p) {
    children.push_back(ChildProcess::StartSelf({"--child", "log-writer", token_, std::to_string(p), dir_.string()}));
  }
  // Released together once every process has started (or after a minute).
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  for (int p = 0; p < kProcesses && children[static_cast<std::size_t>(p)]; ++p) {
    while (!fs::exists(dir_ / ("ready-" + std::to_string(p))) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  kiv::test::WriteFile(dir_ / "go", "");
  for (const auto& child : children) ASSERT_NE(child, nullptr);
  for (auto& child : children) EXPECT_EQ(child->Wait(), 0);
  ExpectEveryLineWhole(kProcesses * kStressThreads);
}

}  // namespace
