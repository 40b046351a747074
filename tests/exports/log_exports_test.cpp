// The log export, called through the built library as a host calls it: the
// file lies beside the library.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>

#include "KivUtils.h"
#include "support/test_files.h"

namespace {

namespace fs = std::filesystem;
using kiv::test::WString;

#if defined(_WIN32)
const std::string kEnd = "\r\n";
#else
const std::string kEnd = "\n";
#endif
const std::string kStamp = "[0-2][0-9]:[0-5][0-9]:[0-5][0-9] - ";

class LogExports : public ::testing::Test {
 protected:
  void SetUp() override { fs::remove(log_); }
  void TearDown() override { fs::remove(log_); }

  std::string Read() const {
    std::ifstream in(log_, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }

  const fs::path log_ = kiv::test::LibraryDirectory(KIV_TEST_LIBRARY_DIR) / "KivLogcat.txt";
};

TEST_F(LogExports, AppendsOneStampedLinePerCall) {
  const WString abc{'a', 'b', 'c'};
  EXPECT_EQ(KivLogcat(KIV_WTEXT("%s"), abc.c_str()), 0);
  const std::string first = Read();
  EXPECT_TRUE(std::regex_match(first, std::regex(kStamp + "abc" + kEnd))) << first;

  EXPECT_EQ(KivLogcat(KIV_WTEXT("device connected")), 0);
  EXPECT_EQ(KivLogcat(KIV_WTEXT("%d of %d, %hs"), 3, 7, "done"), 0);
  const std::string all = Read();
  ASSERT_EQ(all.substr(0, first.size()), first);
  EXPECT_TRUE(std::regex_match(all.substr(first.size()),
                               std::regex(kStamp + "device connected" + kEnd + kStamp + "3 of 7, done" + kEnd)))
      << all;
}

TEST_F(LogExports, OverLongMessageIsCutAtTheBuffer) {
  const WString longText(50000, KivWChar('m'));
  EXPECT_EQ(KivLogcat(KIV_WTEXT("%s"), longText.c_str()), 0);
  const std::string line = Read();
  ASSERT_GT(line.size(), 11 + kEnd.size());
  EXPECT_EQ(line.substr(11), std::string(40959, 'm') + kEnd);
}

// A host may pass an array that is not terminated, with a precision that
// says where it ends: the units are in a block of their own exact size.
TEST_F(LogExports, PrecisionEndsAnUnterminatedText) {
  const std::unique_ptr<KivWChar[]> name(new KivWChar[4]{'A', 'D', 'B', '1'});
  EXPECT_EQ(KivLogcat(KIV_WTEXT("device %.4s, %.2s"), name.get(), name.get()), 0);
  const std::string line = Read();
  EXPECT_TRUE(std::regex_match(line, std::regex(kStamp + "device ADB1, AD" + kEnd))) << line;
}

TEST_F(LogExports, NullFormatWritesNothing) {
  EXPECT_EQ(KivLogcat(nullptr), 0);
  EXPECT_FALSE(fs::exists(log_));
}

}  // namespace
