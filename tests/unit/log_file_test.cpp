// The log line and its appending to a file.
#include "log/log_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "support/test_files.h"

namespace kiv::log {
namespace {

namespace fs = std::filesystem;

#if defined(_WIN32)
// Windows builds expect CRLF line ends; every expected byte string below ends in kEnd, so one set
// of cases serves both platforms.
const std::string kEnd = "\r\n";
#else
const std::string kEnd = "\n";
#endif

// U+4E2D in the ANSI code page: UTF-8 natively; under Wine the default
// character of 1252, or GBK's two bytes in 936.
std::string ChineseInAnsi() {
  // The expected bytes follow the code page the test process runs under; any page other than
  // "utf-8" or "936" expects the single byte '?'.
  const std::string page = test::AnsiCodePageUnderTest();
  return page == "utf-8" ? "\xE4\xB8\xAD" : page == "936" ? "\xD6\xD0" : "?";
}

// Binary mode keeps a CRLF line end as two bytes instead of letting the stream translate it, so
// the length and tail checks compare exactly.
std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// A '\n' inside the message is written as kEnd too, so "a\nb" yields "a" + kEnd + "b" + kEnd, and
// an empty message still gets the " - " separator.
TEST(LogLineBytes, TimeStampMessageAndLineEnd) {
  const struct {
    const char* what;
    platform::TimeOfDay time;
    WString message;
    std::string expected;
  } cases[] = {
      {"plain", {14, 5, 9}, WString{'d', 'e', 'v'}, "14:05:09 - dev" + kEnd},
      {"midnight, empty message", {0, 0, 0}, WString(), "00:00:00 - " + kEnd},
      {"last second", {23, 59, 59}, WString{'x'}, "23:59:59 - x" + kEnd},
      {"line feeds inside", {1, 2, 3}, WString{'a', '\n', 'b'}, "01:02:03 - a" + kEnd + "b" + kEnd},
      {"outside ASCII", {1, 2, 3}, WString{0x4E2D}, "01:02:03 - " + ChineseInAnsi() + kEnd},
  };
  for (const auto& c : cases) EXPECT_EQ(LogLineBytes(c.time, c.message), c.expected) << c.what;
}

class LogFileTest : public test::TempDirTest {};

// The stamp is the current time, so the first line is matched by pattern; "one" and "two" have
// equal length, so two equal-sized lines mean nothing else was appended.
TEST_F(LogFileTest, AppendsWithoutTouchingEarlierLines) {
  const fs::path file = dir_ / "KivLogcat.txt";
  const WString path = test::WidePath(file);
  ASSERT_EQ(AppendLogLine(path.c_str(), WString{'o', 'n', 'e'}), platform::AppendResult::kWritten);
  const std::string first = ReadBytes(file);
  const std::regex line("[0-2][0-9]:[0-5][0-9]:[0-5][0-9] - one" + kEnd);
  EXPECT_TRUE(std::regex_match(first, line)) << first;
  ASSERT_EQ(AppendLogLine(path.c_str(), WString{'t', 'w', 'o'}), platform::AppendResult::kWritten);
  const std::string both = ReadBytes(file);
  ASSERT_EQ(both.substr(0, first.size()), first);
  EXPECT_EQ(both.size(), 2 * first.size());
  // Skipping first.size() + 8 passes the whole first line and the second line's eight-character
  // stamp, leaving only the separator, message and line end.
  EXPECT_EQ(both.substr(first.size() + 8), " - two" + kEnd);
}

TEST_F(LogFileTest, NothingWrittenWhereTheFileCannotBeOpened) {
  const fs::path missing = dir_ / "missing" / "KivLogcat.txt";
  EXPECT_EQ(AppendLogLine(test::WidePath(missing).c_str(), WString{'x'}), platform::AppendResult::kNotOpened);
  // A failed open must not create the missing parent directory.
  EXPECT_FALSE(fs::exists(missing.parent_path()));

  const fs::path readOnly = dir_ / "read-only.txt";
  test::WriteFile(readOnly, "kept\n");
  fs::permissions(readOnly, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  EXPECT_EQ(AppendLogLine(test::WidePath(readOnly).c_str(), WString{'x'}), platform::AppendResult::kNotOpened);
  fs::permissions(readOnly, fs::perms::owner_write, fs::perm_options::add);
  // The unchanged "kept\n" shows the refused append neither truncated nor partly wrote the file.
  EXPECT_EQ(ReadBytes(readOnly), "kept\n");

  // A path naming a directory cannot be opened for appending either.
  EXPECT_EQ(AppendLogLine(test::WidePath(dir_).c_str(), WString{'x'}), platform::AppendResult::kNotOpened);
}

}  // namespace
}  // namespace kiv::log
