// OutputFile::Create when an allocation fails at any point: the copies of
// the paths may throw, and a file made before one of them would stay behind
// (and its handle open) with no owner to remove it. A program of its own,
// because it replaces operator new.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <set>
#include <string>

#include "platform/platform.h"
#include "support/test_files.h"

namespace {

// The allocations left before one fails; negative when none is to fail.
std::atomic<long> allocations_before_failure{-1};

}  // namespace

void* operator new(std::size_t bytes) {
  if (allocations_before_failure.load() >= 0 && allocations_before_failure.fetch_sub(1) == 0) throw std::bad_alloc();
  if (void* block = std::malloc(bytes > 0 ? bytes : 1)) return block;
  throw std::bad_alloc();
}
// Not inlined: GCC takes a free() it sees behind a new for a mismatch.
[[gnu::noinline]] void operator delete(void* block) noexcept { std::free(block); }
[[gnu::noinline]] void operator delete(void* block, std::size_t) noexcept { std::free(block); }

namespace kiv::platform {
namespace {

namespace fs = std::filesystem;

class OutputFileAllocation : public test::TempDirTest {
 protected:
  std::set<std::string> Names() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) names.insert(entry.path().filename().string());
    return names;
  }
  static std::string Content(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
};

TEST_F(OutputFileAllocation, AFailedAllocationLeavesNoFileBehind) {
  for (const bool replacing : {false, true}) {
    SCOPED_TRACE(replacing ? "replacing a file" : "a new file");
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    // A long name: no copy of it fits inside a string object.
    const fs::path target = dir_ / (std::string(40, 'n') + ".bin");
    if (replacing) test::WriteFile(target, "old");
    const std::set<std::string> before = Names();
    const test::WString path = test::WidePath(target);
    int failures = 0;
    for (long n = 0;; ++n) {
      ASSERT_LT(n, 1000) << "never succeeded";
      allocations_before_failure = n;
      std::optional<OutputFile> out = [&]() -> std::optional<OutputFile> {
        try {
          return OutputFile::Create(path.c_str(), kAttributeArchive);
        } catch (const std::bad_alloc&) {
          ++failures;
          return std::nullopt;
        }
      }();
      const bool failed = allocations_before_failure.exchange(-1) < 0;
      if (failed) {
        EXPECT_FALSE(out) << n;
        EXPECT_EQ(Names(), before) << "allocation " << n;
        if (replacing) {
          EXPECT_EQ(Content(target), "old") << n;
        }
        continue;
      }
      // The allocation to fail was never asked for: the call ran through.
      ASSERT_TRUE(out) << n;
      ASSERT_TRUE(out->Write("new", 3));
      ASSERT_TRUE(out->Commit({0, 0, 0}));
      EXPECT_EQ(Content(target), "new");
      EXPECT_EQ(Names().size(), 1u);
      break;
    }
    EXPECT_GT(failures, 0);
    // Every handle was closed: the file can be removed and made again.
    ASSERT_TRUE(fs::remove(target));
    test::WriteFile(target, "again");
    EXPECT_EQ(Content(target), "again");
  }
}

}  // namespace
}  // namespace kiv::platform
