/*
 * Command-line handling and output shared by the commands. RunCommand parses the words against a
 * command's option specs with ParseArgs, answers --help and --version, and checks the count of
 * positional arguments with CheckCount; only then does it call the body. Messages go to standard
 * error through Note, after standard output is flushed. Fail, UsageFail and FailOn return the exit
 * status, so callers can return them directly. Narrow converts wide text to the thread's ANSI code
 * page for printing, and ParseDecimal and ParseHex check numeric arguments.
 */
#include "tool_args.h"

#include <cstdio>

#include "platform/platform.h"

namespace kiv::tool {

namespace {

// Only ASCII digits count, not other digits a wide character could hold.
bool IsAsciiDigit(WChar c) { return c >= '0' && c <= '9'; }

int HexDigit(WChar c) {
  if (IsAsciiDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// Null when the option is absent, and an empty text for a flag. The pointer lives as long as the
// Args does.
const WChar* Args::Option(const std::string& name) const {
  auto found = options.find(name);
  return found == options.end() ? nullptr : found->second.c_str();
}

namespace {

// A nonzero letter searches by letter, otherwise by long name; the first match wins.
const OptionSpec* FindOption(const std::vector<OptionSpec>& options, std::string_view name, char letter) {
  for (const OptionSpec& option : options) {
    if (letter != 0 ? option.letter == letter : option.name == name) return &option;
  }
  return nullptr;
}

// The value of an option that takes one: after '=', or the next word.
std::optional<WString> OptionValue(std::string_view command, const std::string& shown, std::optional<WString> value,
                                   const Words& words, std::size_t& i) {
  // A value after '=' wins. Otherwise the next word is consumed by advancing i, so the caller's
  // loop skips it; if there is no next word, that is a usage error.
  if (value) return value;
  if (i + 1 == words.size()) {
    UsageFail(command, "option " + shown + " needs a value");
    return std::nullopt;
  }
  return words[++i];
}

}  // namespace

std::optional<Args> ParseArgs(std::string_view command, const Words& words, const std::vector<OptionSpec>& options) {
  Args args;
  bool options_ended = false;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const WString& word = words[i];
    // Also treats every word after "--" as positional.
    if (options_ended || word.size() < 2 || word[0] != '-' || IsAsciiDigit(word[1])) {
      // A lone "-" or a negative number is an argument.
      args.positional.push_back(word);
      continue;
    }
    if (word[1] != '-') {
      // Letters, each a flag: "-qn" is "-q -n"; a letter that takes a value
      // takes the next word.
      for (std::size_t at = 1; at < word.size(); ++at) {
        const WChar unit = word[at];
        // A non-ASCII unit becomes '?', which is then rejected even if some spec had the letter
        // '?'.
        const char letter = unit < 0x80 ? static_cast<char>(unit) : '?';
        // -h means help for every command and needs no spec.
        if (letter == 'h') {
          args.help = true;
          continue;
        }
        const OptionSpec* spec = FindOption(options, {}, letter);
        if (spec == nullptr || letter == '?') {
          UsageFail(command, "unknown option -" + Narrow(WStringView(&word[at], 1)));
          return std::nullopt;
        }
        std::optional<WString> value;
        if (spec->takes_value) {
          // In a group such as "-ab X Y", each letter that takes a value takes the next unused
          // word in turn.
          value = OptionValue(command, std::string("-") + letter, std::nullopt, words, i);
          if (!value) return std::nullopt;
        }
        // Stored under the long name, so -x and --name look alike to Has and Option. A repeated
        // option keeps its last value.
        args.options[std::string(spec->name)] = value.value_or(WString());
      }
      continue;
    }
    // A bare "--".
    if (word.size() == 2) {
      options_ended = true;
      continue;
    }
    const WStringView body = WStringView(word).substr(2);
    const std::size_t equals = body.find('=');
    const std::string name = Narrow(body.substr(0, equals));
    std::optional<WString> value;
    if (equals != WStringView::npos) value = WString(body.substr(equals + 1));
    // --help and --version work for every command; any "=value" after them is ignored.
    if (name == "help" || name == "version") {
      (name == "help" ? args.help : args.version) = true;
      continue;
    }
    const OptionSpec* spec = FindOption(options, name, 0);
    if (spec == nullptr) {
      UsageFail(command, "unknown option --" + name);
      return std::nullopt;
    }
    if (spec->takes_value) {
      value = OptionValue(command, "--" + name, value, words, i);
      if (!value) return std::nullopt;
    } else if (value) {
      UsageFail(command, "option --" + name + " takes no value");
      return std::nullopt;
    }
    args.options[name] = value.value_or(WString());
  }
  return args;
}

int RunCommand(const CommandSpec& spec, const Words& words, int (*body)(const Args& args)) {
  const auto args = ParseArgs(spec.name, words, spec.options);
  // ParseArgs has already reported the error.
  if (!args) return kUsageError;
  if (args->help) {
    Print(spec.help);
    return kSuccess;
  }
  if (args->version) {
    PrintVersion();
    return kSuccess;
  }
  // Help and version are checked before the count, so "kivtool list --help" works without
  // arguments.
  if (auto usage = CheckCount(spec.name, *args, spec.least, spec.most)) return *usage;
  return body(*args);
}

std::string Narrow(WStringView text) { return platform::WideToAnsi(text, platform::CodePage::kThreadAnsi); }

void Print(std::string_view bytes) { std::fwrite(bytes.data(), 1, bytes.size(), stdout); }

void PrintLine(std::string_view text) {
  Print(text);
  Print("\n");
}

void PrintField(std::string_view name, std::string_view value) {
  Print(name);
  Print(": ");
  PrintLine(value);
}

void PrintVersion() { PrintLine("kivtool " KIV_VERSION " (the code of KivUtils " KIV_VERSION ")"); }

void Note(std::string_view what, std::string_view text) {
  // Standard output first: a message lands after the lines it concerns.
  std::fflush(stdout);
  const std::string separator = what.empty() ? "" : ": ";
  // For example "kivtool: list: unknown subcommand 'x': show"; with an empty what it is just
  // "kivtool: text".
  std::fprintf(stderr, "kivtool: %.*s%s%.*s\n", static_cast<int>(what.size()), what.data(), separator.c_str(),
               static_cast<int>(text.size()), text.data());
}

int Fail(std::string_view what, std::string_view why) {
  Note(what, why);
  return kFailure;
}

void Warn(std::string_view what, std::string_view why) { Note(what, "warning: " + std::string(why)); }

int FailOn(WStringView what, std::string_view why) { return Fail(Narrow(what), why); }

int UsageFail(std::string_view what, std::string_view why) {
  Fail(what, why);
  return kUsageError;
}

// The message names the first extra argument: with most = 2 and three positionals, it names the
// third.
std::optional<int> CheckCount(std::string_view command, const Args& args, std::size_t least, std::size_t most) {
  if (args.positional.size() < least) return UsageFail(command, "missing arguments (see --help)");
  if (args.positional.size() > most) {
    return UsageFail(command, "unexpected argument '" + Narrow(args.positional[most]) + "'");
  }
  return std::nullopt;
}

std::optional<std::int32_t> ParseDecimal(WStringView text) {
  const bool negative = !text.empty() && text[0] == '-';
  if (negative) text.remove_prefix(1);
  // More than ten digits is refused before the loop, so int64 cannot overflow (9999999999 fits).
  // "+5" and a lone "-" fail.
  if (text.empty() || text.size() > 10) return std::nullopt;
  std::int64_t value = 0;
  for (WChar c : text) {
    if (!IsAsciiDigit(c)) return std::nullopt;
    value = value * 10 + (c - '0');
  }
  // "-2147483648" is accepted; "2147483648" is refused by the range check.
  if (negative) value = -value;
  if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

std::optional<std::uint32_t> ParseHex(WStringView text) {
  // The prefix is dropped only when something follows it; a lone "0x" fails on the 'x'.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text.remove_prefix(2);
  // At most eight digits, so the value fits 32 bits.
  if (text.empty() || text.size() > 8) return std::nullopt;
  std::uint32_t value = 0;
  for (WChar c : text) {
    const int digit = HexDigit(c);
    if (digit < 0) return std::nullopt;
    value = value << 4 | static_cast<std::uint32_t>(digit);
  }
  return value;
}

std::string HexText(const std::uint8_t* bytes, std::size_t count) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(2 * count);
  for (std::size_t i = 0; i < count; ++i) {
    // High nibble first: 0xA5 gives "a5".
    text.push_back(kDigits[bytes[i] >> 4]);
    text.push_back(kDigits[bytes[i] & 0x0F]);
  }
  return text;
}

bool CheckReadable(const WString& path) {
  if (!platform::PathExists(path.c_str())) {
    FailOn(path, "no such file");
    return false;
  }
  // This only tests that the file opens with readers and writers sharing it.
  if (!platform::InputFile::Open(path.c_str(), platform::Sharing::kReadersAndWriters)) {
    FailOn(path, "cannot be read");
    return false;
  }
  return true;
}

}  // namespace kiv::tool
