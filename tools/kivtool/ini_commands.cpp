// kivtool ini: one value of an INI file, read and written by the platform's
// private-profile rules, the ones the library's configuration file follows.
#include <vector>

#include "commands.h"
#include "platform/profile.h"

namespace kiv::tool {

namespace {

constexpr std::string_view kHelp =
    "usage: kivtool ini get FILE SECTION KEY\n"
    "       kivtool ini set FILE SECTION KEY [VALUE]\n"
    "\n"
    "get  prints the value (names compare ignoring case; surrounding quotes go)\n"
    "set  writes the value, creating the file, section and key as needed;\n"
    "     without VALUE it removes the key\n";

// A value comes from one line of the file and so never holds a line feed:
// reading this back means the key is missing.
constexpr WChar kMissing[] = {'\n', 0};

int Get(const WString& path, const WString& section, const WString& key) {
  if (!CheckReadable(path)) return kFailure;
  const WString file = ProfilePath(path);
  std::vector<WChar> buffer(256);
  std::size_t length = 0;
  for (;;) {
    length =
        platform::ReadProfileString(section.c_str(), key.c_str(), kMissing, buffer.data(), buffer.size(), file.c_str());
    // A value that filled the buffer may have been cut.
    if (length + 1 < buffer.size()) break;
    buffer.resize(2 * buffer.size());
  }
  const WStringView value(buffer.data(), length);
  if (value == kMissing) return FailOn(section + WString(1, '/') + key, "not found");
  PrintLine(Narrow(value));
  return kSuccess;
}

}  // namespace

int RunIni(const Words& words) {
  return RunCommand({"ini", {}, 4, 5, kHelp}, words, [](const Args& args) {
    const Words& p = args.positional;
    const std::string sub = Narrow(p[0]);
    if (sub == "get") {
      if (auto usage = CheckCount("ini get", args, 4, 4)) return *usage;
      return Get(p[1], p[2], p[3]);
    }
    if (sub != "set") return UsageFail("ini", "unknown subcommand '" + sub + "': get or set");
    // Without a value the key goes, as the profile functions remove it.
    const WChar* value = p.size() == 5 ? p[4].c_str() : nullptr;
    if (!platform::WriteProfileValue(p[2].c_str(), p[3].c_str(), value, ProfilePath(p[1]).c_str())) {
      return FailOn(p[1], "cannot be written");
    }
    return kSuccess;
  });
}

}  // namespace kiv::tool
