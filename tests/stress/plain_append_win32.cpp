// What the log's lock is for: appends through a handle opened for appending
// only, as the library made them before, from threads at once. Windows
// appends each write at the end atomically; Wine finds the end and writes
// there, so that concurrent writes overwrite each other. This test only
// reports what this system does; LogLines.* hold the library to "none lost".
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "stress/log_lines.h"
#include "stress/stress_run.h"
#include "support/test_files.h"

namespace {

class PlainAppends : public kiv::test::TempDirTest {};

TEST_F(PlainAppends, ThreadsAtOnceOnThisSystem) {
  const std::filesystem::path file = dir_ / "plain.txt";
  const std::string token = "plain";
  std::atomic<int> failed{0};
  kiv::test::RunTogether(kiv::test::kStressThreads, [&](int thread) {
    for (int line = 0; line < kiv::test::kLinesPerWriter; ++line) {
      const std::string bytes = "00:00:00 - " + kiv::test::MarkedLineText(token, thread, line) + "\r\n";
      HANDLE handle = CreateFileW(file.wstring().c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
      DWORD written = 0;
      if (handle == INVALID_HANDLE_VALUE ||
          !WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
          written != bytes.size()) {
        ++failed;
      }
      if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    }
  });
  EXPECT_EQ(failed.load(), 0);
  std::ifstream in(file, std::ios::binary);
  const kiv::test::LineCount count =
      kiv::test::CountMarkedLines(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
                                  token, kiv::test::kStressThreads);
  const int expected = kiv::test::kStressThreads * kiv::test::kLinesPerWriter;
  std::cout << "plain appends on this system: " << count.whole << " of " << expected << " lines whole, "
            << expected - static_cast<int>(count.whole) << " lost, " << count.torn << " torn\n";
}

}  // namespace
