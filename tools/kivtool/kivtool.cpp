// The dispatcher: one row a command. A new family adds its row here and its
// entry point to commands.h.
#include <exception>
#include <string>

#include "boundary/module_directory.h"
#include "commands.h"
#include "platform/platform.h"

namespace kiv::tool {

namespace {

// One row of the dispatch table: the word that selects the command, its line in the help, and the
// entry point that receives the words after that word.
struct Command {
  std::string_view name;
  std::string_view summary;
  int (*run)(const Words& words);
};

// Run searches this table in order and PrintHelp lists it in this order. The first exact match
// wins, so a repeated name would never run.
constexpr Command kCommands[] = {
    {"dat", "encode, decode and check encoded XML data files", RunDat},
    {"usage", "decode or build an installer usage record", RunUsage},
    {"md5", "MD5 digests of files", RunMd5},
    {"crc", "CRC-32 checksums of files", RunCrc},
    {"encrypt", "encipher a text with the string cipher", RunEncrypt},
    {"decrypt", "decipher the string cipher's hexadecimal text", RunDecrypt},
    {"permission", "look a permission up in a safety library", RunPermission},
    {"rate", "rate a package with a safety library", RunRate},
    {"driver", "look a phone up in the driver catalogue", RunDriver},
    {"list", "show the download lists of a list file", RunList},
    {"ini", "read or write one value of an INI file", RunIni},
    {"unzip", "extract a zip archive as the library does", RunUnzip},
};

void PrintHelp() {
  PrintLine("usage: kivtool COMMAND [ARGUMENTS...]   (kivtool COMMAND --help for more)");
  PrintLine("");
  for (const Command& command : kCommands) {
    std::string line = "  " + std::string(command.name);
    // Pads the indented name to 14 columns so the summaries line up; resize also cuts a name
    // longer than 12 characters.
    line.resize(14, ' ');
    PrintLine(line + std::string(command.summary));
  }
  PrintLine("");
  PrintLine("Conventions: '-' is standard input or output wherever a file is read or");
  PrintLine("written; '--' ends the options; --json gives one JSON document a result,");
  PrintLine("on one line, for scripts; --version prints the library's version.");
  PrintLine("Exit status: 0 success, 1 failure, 2 usage error.");
}

}  // namespace

// "--help", "-h", "help" and "--version" are recognised here only as the first word. After a
// command name, such words go to that command's own parser.
int Run(const Words& words) {
  // The library's code is linked in: its own directory, where the lookups
  // find their data files, is the tool's.
  boundary::StoreModuleDirectory(platform::ModuleFileName());
  if (words.empty()) return UsageFail("", "missing command (see kivtool --help)");
  const std::string name = Narrow(words[0]);
  if (name == "--help" || name == "-h" || name == "help") {
    PrintHelp();
    return kSuccess;
  }
  if (name == "--version") {
    PrintVersion();
    return kSuccess;
  }
  for (const Command& command : kCommands) {
    if (command.name != name) continue;
    // An exception from a command becomes an ordinary failure with status 1 and the command's
    // name, not an abort.
    try {
      return command.run(Words(words.begin() + 1, words.end()));
    } catch (const std::exception& error) {
      return Fail(name, error.what());
    }
  }
  return UsageFail(name, "unknown command (see kivtool --help)");
}

}  // namespace kiv::tool
