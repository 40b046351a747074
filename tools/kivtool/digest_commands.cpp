// kivtool md5 and crc: md5sum-style lines for each file ("-" for standard
// input); a file that cannot be read is reported and the others are still
// done. With -c, the lines of such a list (md5sum's own too) are checked.
#include <libdeflate.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "commands.h"
#include "digest/file_digests.h"
#include "platform/platform.h"
#include "tool_io.h"

namespace kiv::tool {

namespace {

constexpr std::size_t kPiece = 1 << 16;

struct DigestKind {
  std::string_view command;
  std::size_t digits;
  std::string (*of_file)(const WChar* path);
  std::string (*of_stream)(InputStream& input);
};

std::string Md5Text(const digest::Md5Digest& digest) { return HexText(digest.data(), digest.size()); }

std::string CrcText(std::uint32_t crc) {
  char text[16];
  std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(crc));
  return text;
}

const DigestKind kMd5 = {"md5", 32, [](const WChar* path) { return Md5Text(digest::FileMd5(path)); },
                         [](InputStream& input) {
                           digest::Md5 md5;
                           std::vector<char> piece(kPiece);
                           while (const std::size_t got = input.Read(piece.data(), piece.size()))
                             md5.Update(piece.data(), got);
                           return Md5Text(md5.Finish());
                         }};

const DigestKind kCrc = {"crc", 8, [](const WChar* path) { return CrcText(digest::FileCrc32(path)); },
                         [](InputStream& input) {
                           // The library's CRC-32 is libdeflate's.
                           std::uint32_t crc = 0;
                           std::vector<char> piece(kPiece);
                           while (const std::size_t got = input.Read(piece.data(), piece.size())) {
                             crc = libdeflate_crc32(crc, piece.data(), got);
                           }
                           return CrcText(crc);
                         }};

// md5sum's escapes: a line whose name holds a backslash, a line feed or a
// carriage return starts with '\' and holds them as "\\", "\n" and "\r",
// so that every name reads back from its one line.
constexpr std::string_view kEscaped = "\\\n\r";

std::string EscapeMark(std::string_view name) {
  return name.find_first_of(kEscaped) == std::string_view::npos ? "" : "\\";
}

std::string EscapedName(std::string_view name) {
  std::string escaped;
  for (const char c : name) {
    if (c == '\n') {
      escaped += "\\n";
    } else if (c == '\r') {
      escaped += "\\r";
    } else {
      if (c == '\\') escaped.push_back('\\');
      escaped.push_back(c);
    }
  }
  return escaped;
}

std::optional<char> Unescaped(char escape) {
  switch (escape) {
    case '\\':
      return '\\';
    case 'n':
      return '\n';
    case 'r':
      return '\r';
  }
  return std::nullopt;
}

// The digest text of a file or of standard input; nothing after a message.
std::optional<std::string> DigestOf(const DigestKind& kind, const WString& path) {
  if (IsStandardStream(path)) {
    auto input = InputStream::Open(path);
    return kind.of_stream(*input);
  }
  // The library's digests take an unreadable file as no bytes: the tool
  // tells the two apart before it digests.
  if (!CheckReadable(path)) return std::nullopt;
  return kind.of_file(path.c_str());
}

int PrintDigests(const DigestKind& kind, const Args& args) {
  int status = kSuccess;
  for (const WString& path : args.positional) {
    const auto digest = DigestOf(kind, path);
    if (!digest) {
      status = kFailure;
      continue;
    }
    const std::string name = Narrow(path);
    PrintLine(EscapeMark(name) + *digest + "  " + EscapedName(name));
  }
  return status;
}

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

char LowerHex(char c) { return c >= 'A' && c <= 'F' ? static_cast<char>(c - 'A' + 'a') : c; }

// "<digest>  <name>" or "<digest> *<name>" (md5sum's binary mark); a line
// that starts with '\' has "\\", "\n" and "\r" escapes in its name.
struct CheckLine {
  std::string digest;
  std::string name;
};

std::optional<CheckLine> ParseCheckLine(std::string_view line, std::size_t digits) {
  const bool escaped = !line.empty() && line[0] == '\\';
  if (escaped) line.remove_prefix(1);
  if (line.size() < digits + 3 || line[digits] != ' ' || (line[digits + 1] != ' ' && line[digits + 1] != '*')) {
    return std::nullopt;
  }
  CheckLine parsed;
  for (std::size_t i = 0; i < digits; ++i) {
    if (!IsHexDigit(line[i])) return std::nullopt;
    parsed.digest.push_back(LowerHex(line[i]));
  }
  const std::string_view name = line.substr(digits + 2);
  if (!escaped) {
    parsed.name = name;
    return parsed;
  }
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (name[i] != '\\') {
      parsed.name.push_back(name[i]);
    } else if (const auto unescaped = i + 1 < name.size() ? Unescaped(name[i + 1]) : std::nullopt) {
      parsed.name.push_back(*unescaped);
      ++i;
    } else {
      return std::nullopt;
    }
  }
  return parsed;
}

std::string Count(std::size_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

// The name as a check report names it: md5sum escapes it there only when it
// holds a line feed, the one character that would break the report's line.
std::string ReportedName(const std::string& name) {
  return name.find('\n') == std::string::npos ? name : "\\" + EscapedName(name);
}

// Checks the lines of one list; false when anything failed.
bool CheckList(const DigestKind& kind, const WString& list, bool quiet) {
  auto input = InputStream::Open(list);
  if (!input) return false;
  LineReader lines(std::move(*input));
  const std::string what = std::string(kind.command) + " -c " + Narrow(list);
  std::size_t checked = 0, mismatched = 0, unreadable = 0, malformed = 0;
  std::string_view line;
  while (lines.Next(line)) {
    if (line.empty()) continue;
    const auto parsed = ParseCheckLine(line, kind.digits);
    if (!parsed) {
      ++malformed;
      Fail(what, "line " + std::to_string(lines.number()) + ": not a '<digest>  <name>' line of " +
                     std::to_string(kind.digits) + " hexadecimal digits");
      continue;
    }
    ++checked;
    const WString path = platform::AnsiToWide(parsed->name, platform::CodePage::kThreadAnsi);
    const auto actual = path.empty() ? std::nullopt : DigestOf(kind, path);
    if (!actual) {
      ++unreadable;
      PrintLine(ReportedName(parsed->name) + ": FAILED open or read");
    } else if (*actual != parsed->digest) {
      ++mismatched;
      PrintLine(ReportedName(parsed->name) + ": FAILED");
    } else if (!quiet) {
      PrintLine(ReportedName(parsed->name) + ": OK");
    }
  }
  if (checked == 0 && malformed == 0) {
    Fail(what, "no lines to check");
    return false;
  }
  if (mismatched + unreadable + malformed == 0) {
    Note(what, "all " + Count(checked, "file", "files") + " OK");
    return true;
  }
  std::vector<std::string> problems;
  if (mismatched > 0) {
    problems.push_back(std::to_string(mismatched) + " of " + std::to_string(checked) +
                       " computed checksums did NOT match");
  }
  if (unreadable > 0) problems.push_back(Count(unreadable, "listed file", "listed files") + " could not be read");
  if (malformed > 0) problems.push_back(Count(malformed, "line is", "lines are") + " improperly formatted");
  std::string summary;
  for (const std::string& problem : problems) summary += (summary.empty() ? "" : ", ") + problem;
  Fail(what, summary);
  return false;
}

int RunDigest(const DigestKind& kind, const Args& args) {
  if (!args.Has("check")) {
    if (args.Has("quiet")) return UsageFail(kind.command, "-q goes with -c");
    return PrintDigests(kind, args);
  }
  int status = kSuccess;
  for (const WString& list : args.positional) {
    if (!CheckList(kind, list, args.Has("quiet"))) status = kFailure;
  }
  return status;
}

const std::vector<OptionSpec> kOptions = {{"check", false, 'c'}, {"quiet", false, 'q'}};

}  // namespace

int RunMd5(const Words& words) {
  return RunCommand({"md5", kOptions, 1, SIZE_MAX,
                     "usage: kivtool md5 FILE...\n"
                     "       kivtool md5 -c [-q] LIST...\n"
                     "prints '<MD5 digest>  <file>' for each file, as md5sum does ('-' is standard\n"
                     "input; a line whose name holds '\\', a line feed or a carriage return starts\n"
                     "with '\\' and escapes them). With -c (--check), reads such lines (md5sum's too)\n"
                     "from each LIST and prints '<file>: OK' or '<file>: FAILED' for each, a summary\n"
                     "on standard error, exit status 1 when any failed; -q (--quiet) leaves the OK\n"
                     "lines out.\n"},
                    words, [](const Args& args) { return RunDigest(kMd5, args); });
}

int RunCrc(const Words& words) {
  return RunCommand({"crc", kOptions, 1, SIZE_MAX,
                     "usage: kivtool crc FILE...\n"
                     "       kivtool crc -c [-q] LIST...\n"
                     "prints '<CRC-32 as 8 hexadecimal digits>  <file>' for each file ('-' is\n"
                     "standard input). With -c (--check), checks such lines from each LIST as\n"
                     "kivtool md5 -c does.\n"},
                    words, [](const Args& args) { return RunDigest(kCrc, args); });
}

}  // namespace kiv::tool
