// What every kivtool command shares: its arguments, its texts on the
// console and its one-line messages.
#ifndef KIV_TOOLS_KIVTOOL_TOOL_ARGS_H
#define KIV_TOOLS_KIVTOOL_TOOL_ARGS_H

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/wide.h"

namespace kiv::tool {

// Exit statuses.
constexpr int kSuccess = 0;
constexpr int kFailure = 1;
constexpr int kUsageError = 2;

using Words = std::vector<WString>;

// A command's words after its name: options ("--name VALUE", "--name=VALUE",
// a flag, or a flag's letter: "-c", "-qn") and the rest in order. "--" ends
// the options; "-" and negative numbers are arguments.
struct Args {
  Words positional;
  std::map<std::string, WString> options;  // by long name, also when given by letter
  bool help = false;
  bool version = false;

  bool Has(const std::string& name) const { return options.count(name) != 0; }
  const WChar* Option(const std::string& name) const;
};

struct OptionSpec {
  std::string_view name;
  bool takes_value;
  char letter = 0;  // its short form, if any
};

// Nothing, after a usage message naming the command, for an unknown option
// or one without its value.
std::optional<Args> ParseArgs(std::string_view command, const Words& words, const std::vector<OptionSpec>& options);

// A command: its name in messages, its options, how many positional
// arguments it takes and its --help text.
struct CommandSpec {
  std::string_view name;
  std::vector<OptionSpec> options;
  std::size_t least;
  std::size_t most;
  std::string_view help;
};

// ParseArgs, then --help, --version and the count of positional arguments,
// then `body` with the arguments; the exit status of whichever ends the
// command.
int RunCommand(const CommandSpec& spec, const Words& words, int (*body)(const Args& args));

// The 8-bit form of a text for the console and messages: the ANSI code page
// on Windows, UTF-8 elsewhere.
std::string Narrow(WStringView text);

// Writes bytes to standard output as they are.
void Print(std::string_view bytes);
void PrintLine(std::string_view text);
void PrintField(std::string_view name, std::string_view value);

// What --version prints.
void PrintVersion();

// "kivtool: <what>: <why>" on standard error ("kivtool: <why>" without
// `what`); they return the exit status.
int Fail(std::string_view what, std::string_view why);
int FailOn(WStringView what, std::string_view why);
int UsageFail(std::string_view what, std::string_view why);
// The same without failing: "kivtool: <what>: <text>", and
// "kivtool: <what>: warning: <why>".
void Note(std::string_view what, std::string_view text);
void Warn(std::string_view what, std::string_view why);

// Usage errors for a command's positional arguments: 2 after a message when
// their count is outside [least, most].
std::optional<int> CheckCount(std::string_view command, const Args& args, std::size_t least, std::size_t most);

// Decimal (an optional '-') and hexadecimal (an optional "0x") numbers, the
// whole text and nothing but the number.
std::optional<std::int32_t> ParseDecimal(WStringView text);
std::optional<std::uint32_t> ParseHex(WStringView text);

// Two lower-case hexadecimal digits a byte.
std::string HexText(const std::uint8_t* bytes, std::size_t count);

// Whether the file at `path` can be read; a message and false when not,
// naming it missing or unreadable.
bool CheckReadable(const WString& path);

// The path made absolute where the system needs it: Windows' profile
// functions look for a bare file name in the Windows directory, not the
// current one (tool_win32.cpp, tool_posix.cpp).
WString ProfilePath(const WString& path);

}  // namespace kiv::tool

#endif
