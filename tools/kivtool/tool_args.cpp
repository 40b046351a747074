#include "tool_args.h"

#include <cstdio>

#include "platform/platform.h"

namespace kiv::tool {

namespace {

bool IsAsciiDigit(WChar c) { return c >= '0' && c <= '9'; }

int HexDigit(WChar c) {
  if (IsAsciiDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

const WChar* Args::Option(const std::string& name) const {
  auto found = options.find(name);
  return found == options.end() ? nullptr : found->second.c_str();
}

std::optional<Args> ParseArgs(std::string_view command, const Words& words, const std::vector<OptionSpec>& options) {
  Args args;
  bool options_ended = false;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const WString& word = words[i];
    if (options_ended || word.size() < 2 || word[0] != '-' || word[1] != '-') {
      // A lone "-" or a negative number is an argument.
      args.positional.push_back(word);
      continue;
    }
    if (word.size() == 2) {
      options_ended = true;
      continue;
    }
    const WStringView body = WStringView(word).substr(2);
    const std::size_t equals = body.find('=');
    const std::string name = Narrow(body.substr(0, equals));
    std::optional<WString> value;
    if (equals != WStringView::npos) value = WString(body.substr(equals + 1));
    if (name == "help") {
      args.help = true;
      continue;
    }
    const OptionSpec* spec = nullptr;
    for (const OptionSpec& option : options) {
      if (option.name == name) spec = &option;
    }
    if (spec == nullptr) {
      UsageFail(command, "unknown option --" + name);
      return std::nullopt;
    }
    if (spec->takes_value && !value) {
      if (i + 1 == words.size()) {
        UsageFail(command, "option --" + name + " needs a value");
        return std::nullopt;
      }
      value = words[++i];
    } else if (!spec->takes_value && value) {
      UsageFail(command, "option --" + name + " takes no value");
      return std::nullopt;
    }
    args.options[name] = value.value_or(WString());
  }
  return args;
}

int RunCommand(const CommandSpec& spec, const Words& words, int (*body)(const Args& args)) {
  const auto args = ParseArgs(spec.name, words, spec.options);
  if (!args) return kUsageError;
  if (args->help) {
    Print(spec.help);
    return kSuccess;
  }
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

int Fail(std::string_view what, std::string_view why) {
  std::fprintf(stderr, "kivtool: %.*s: %.*s\n", static_cast<int>(what.size()), what.data(),
               static_cast<int>(why.size()), why.data());
  return kFailure;
}

int FailOn(WStringView what, std::string_view why) { return Fail(Narrow(what), why); }

int UsageFail(std::string_view what, std::string_view why) {
  Fail(what, why);
  return kUsageError;
}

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
  if (text.empty() || text.size() > 10) return std::nullopt;
  std::int64_t value = 0;
  for (WChar c : text) {
    if (!IsAsciiDigit(c)) return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (negative) value = -value;
  if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

std::optional<std::uint32_t> ParseHex(WStringView text) {
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text.remove_prefix(2);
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
  if (!platform::InputFile::Open(path.c_str(), platform::Sharing::kReadersAndWriters)) {
    FailOn(path, "cannot be read");
    return false;
  }
  return true;
}

}  // namespace kiv::tool
