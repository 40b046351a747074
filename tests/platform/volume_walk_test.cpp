/*
 * Checks where FolderAbove stops climbing for each kind of path: drive letters, UNC shares, the
 * long-path prefix, rooted paths and relative paths. WalkFrom converts the start to UTF-16 and
 * feeds each result of FolderAbove back into it until it returns nothing. It then converts every
 * folder back to UTF-8, so each case compares one list of strings.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/utf8.h"
#include "platform/volume_walk.h"

namespace kiv::platform {
namespace {

// Every folder FolderAbove gives from `start` until there is none.
std::vector<std::string> WalkFrom(const std::string& start) {
  std::vector<std::string> walk;
  std::optional<WString> at = Utf8ToUtf16(start);
  // The assignment both moves up and tests the result, so the loop ends on the first empty
  // optional and the start itself is never recorded.
  while ((at = FolderAbove(*at))) {
    walk.push_back(Utf16ToUtf8(*at));
    // Capping the list at 33 entries makes a FolderAbove that cycles fail the comparison instead
    // of hanging the test.
    if (walk.size() > 32) break;  // a walk that does not end
  }
  return walk;
}

struct WalkCase {
  const char* start;
  std::vector<std::string> folders;
};

TEST(VolumeWalk, StopsAtTheRootOfEachKindOfPath) {
  const WalkCase cases[] = {
      {R"(C:\a\b\list.xml)", {R"(C:\a\b)", R"(C:\a)", R"(C:\)"}},
      {R"(C:\a\\b\\)", {R"(C:\a)", R"(C:\)"}},
      {"C:/a/b", {"C:/a", "C:/"}},
      {R"(C:\)", {}},
      {"C:a", {"C:"}},
      {R"(\\server\share\dir\sub)", {R"(\\server\share\dir)", R"(\\server\share\)"}},
      {R"(\\server\share\dir)", {R"(\\server\share\)"}},
      {R"(\\server\share)", {R"(\\server\share\)"}},
      {R"(\\server\share\)", {}},
      {"//server/share/dir", {"//server/share/"}},
      {R"(\\server)", {}},
      {R"(\\?\UNC\server\share\dir)", {R"(\\?\UNC\server\share\)"}},
      {R"(\\?\unc\server\share)", {R"(\\?\unc\server\share\)"}},
      {R"(\\?\C:\dir\sub)", {R"(\\?\C:\dir)", R"(\\?\C:\)"}},
      {R"(\dir\sub)", {R"(\dir)", R"(\)"}},
      {R"(dir\sub)", {"dir", ""}},
      {"", {}},
  };
  for (const WalkCase& c : cases) {
    EXPECT_EQ(WalkFrom(c.start), c.folders) << c.start;
  }
}

}  // namespace
}  // namespace kiv::platform
