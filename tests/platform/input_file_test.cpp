/*
 * Checks InputFile against files written into each test's temporary folder: Open refuses anything
 * that is not an existing regular file, and Size and repeated Read give the whole content under
 * either Sharing mode. A moved InputFile keeps reading. Two further platform calls,
 * SystemTimeMilliseconds and ModuleFileName, are checked on their own.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/platform.h"
#include "support/test_files.h"

namespace kiv::platform {
namespace {

using test::WidePath;

class InputFileTest : public test::TempDirTest {};

// Drains the file chunk by chunk until Read returns 0, appending only the got bytes. 70000 bytes
// in chunks of 4096 take 17 full reads, then one of 368, then a final 0.
std::string ReadAll(InputFile& file, std::size_t chunk) {
  std::string out;
  std::string buffer(chunk, '\0');
  while (std::size_t got = file.Read(buffer.data(), buffer.size())) out.append(buffer, 0, got);
  return out;
}

TEST_F(InputFileTest, ReadsTheWholeContentAndKnowsItsSize) {
  const std::string bytes = test::PatternBytes(70000);
  test::WriteFile(dir_ / "data.bin", bytes);
  for (auto sharing : {Sharing::kReaders, Sharing::kReadersAndWriters}) {
    auto file = InputFile::Open(WidePath(dir_ / "data.bin").c_str(), sharing);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->Size(), bytes.size());
    EXPECT_EQ(ReadAll(*file, 4096), bytes);
    // At the end of the file, a read of zero bytes into no buffer returns 0.
    EXPECT_EQ(file->Read(nullptr, 0), 0u);
  }
}

TEST_F(InputFileTest, OnlyExistingRegularFilesOpen) {
  std::filesystem::create_directory(dir_ / "sub");
  EXPECT_FALSE(InputFile::Open(WidePath(dir_ / "missing.bin").c_str(), Sharing::kReaders));
  EXPECT_FALSE(InputFile::Open(WidePath(dir_ / "sub").c_str(), Sharing::kReaders));
  EXPECT_FALSE(InputFile::Open(nullptr, Sharing::kReaders));
  const WChar empty[] = {0};
  EXPECT_FALSE(InputFile::Open(empty, Sharing::kReaders));
}

// A backslash joins the folder and the name even on POSIX, where Open must treat it as a
// separator.
TEST_F(InputFileTest, BackslashSeparatesOnEveryPlatform) {
  test::WriteFile(dir_ / "data.bin", "xyz");
  test::WString path = WidePath(dir_) + KIV_WTEXT("\\data.bin");
  auto file = InputFile::Open(path.c_str(), Sharing::kReaders);
  ASSERT_TRUE(file);
  EXPECT_EQ(ReadAll(*file, 16), "xyz");
}

TEST_F(InputFileTest, NonAsciiNames) {
  const test::WString name = KIV_WTEXT("\u00e9t\u00e9-\u4e2d\u6587.bin");
  std::filesystem::path path = dir_ / std::filesystem::path(name);
  test::WriteFile(path, "abc");
  auto file = InputFile::Open(WidePath(path).c_str(), Sharing::kReaders);
  ASSERT_TRUE(file);
  EXPECT_EQ(file->Size(), 3u);
}

TEST_F(InputFileTest, MovedFromFileIsClosedOnce) {
  test::WriteFile(dir_ / "data.bin", "abc");
  auto first = InputFile::Open(WidePath(dir_ / "data.bin").c_str(), Sharing::kReaders);
  ASSERT_TRUE(first);
  InputFile second = std::move(*first);
  EXPECT_EQ(ReadAll(second, 2), "abc");
}

#if defined(_WIN32)
// The open std::ofstream holds the file for writing, so only the mode that shares with writers can
// open it.
TEST_F(InputFileTest, AWriterElsewhereKeepsOutReadersThatShareOnlyWithReaders) {
  test::WriteFile(dir_ / "data.bin", "abc");
  std::ofstream writer(dir_ / "data.bin", std::ios::binary | std::ios::app);
  ASSERT_TRUE(writer.is_open());
  EXPECT_FALSE(InputFile::Open(WidePath(dir_ / "data.bin").c_str(), Sharing::kReaders));
  EXPECT_TRUE(InputFile::Open(WidePath(dir_ / "data.bin").c_str(), Sharing::kReadersAndWriters));
}
#endif

// Only the milliseconds within the current second come back, so each of a thousand calls stays
// below 1000.
TEST(SystemTime, MillisecondsStayBelowAThousand) {
  for (int i = 0; i < 1000; ++i) ASSERT_LT(SystemTimeMilliseconds(), 1000u);
}

TEST(ModuleFileName, NamesAnExistingFile) {
  WString name = ModuleFileName();
  ASSERT_FALSE(name.empty());
  EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::path(name)));
}

}  // namespace
}  // namespace kiv::platform
