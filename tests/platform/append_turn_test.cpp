// The turn of a file's appends on Windows: one mutex name for every spelling
// of one file, another for another file.
#include <gtest/gtest.h>

#include <string>

#include "platform/append_turn_win32.h"

namespace kiv::platform {
namespace {

TEST(AppendTurnName, OneNamePerFileWhateverItsSpelling) {
  const std::wstring name = AppendTurnName(L"C:\\logs\\KivLogcat.txt");
  ASSERT_EQ(name.rfind(L"Local\\KivUtils.Append.", 0), 0u) << std::string(name.begin(), name.end());
  // The namespace's separator is the only backslash a mutex name may hold.
  EXPECT_EQ(name.find(L'\\', 6), std::wstring::npos);
  EXPECT_EQ(AppendTurnName(L"c:\\LOGS\\kivlogcat.TXT"), name);
  EXPECT_EQ(AppendTurnName(L"C:/logs/sub/../KivLogcat.txt"), name);
  EXPECT_EQ(AppendTurnName(L"C:\\logs\\.\\KivLogcat.txt"), name);
  EXPECT_NE(AppendTurnName(L"C:\\logs\\KivLogcat2.txt"), name);
  EXPECT_NE(AppendTurnName(L"D:\\logs\\KivLogcat.txt"), name);
}

}  // namespace
}  // namespace kiv::platform
