// kivtool usage: the installer usage record, read back from its query-string
// form as the receiving server sees it, or built from numbers.
#include <memory>
#include <string>

#include "commands.h"
#include "encoding/composite_codes.h"
#include "record_reader.h"
#include "tool_io.h"
#include "usage/usage_record.h"

namespace kiv::tool {

namespace {

constexpr std::string_view kHelp =
    "usage: kivtool usage decode [--json] RECORD\n"
    "       kivtool usage decode -\n"
    "       kivtool usage build --hostid ID [--FIELD N ...]\n"
    "\n"
    "decode  prints the JSON text of a usage record, given as the whole query string\n"
    "        'KIVVER=1000&UIRECORDINFO=...' or as the UIRECORDINFO value alone; with\n"
    "        --json on one line. With '-', reads records one a line from standard\n"
    "        input and prints one JSON object a line for each; a line that is not a\n"
    "        record is reported with its number and skipped (exit status 1 at the end)\n"
    "build   prints the record the library sends for these numbers (fields not\n"
    "        given are 0): clickcount_detail, clickcount_phoneorsd,\n"
    "        clickcount_delete, clickcount_choosechange, clickcount_popuplist,\n"
    "        clickcount_install, clickcount_uninstall, installcount_once,\n"
    "        installtime_once, runtime_once\n";

// The version must equal "1000" exactly, and both tags are matched case for case against the pair
// names that RecordValue splits out.
constexpr std::string_view kVersionTag = "KIVVER";
constexpr std::string_view kVersion = "1000";
constexpr std::string_view kRecordTag = "UIRECORDINFO";

// Pairs an option name with a pointer to a record member. RunUsage registers each name as an
// option that takes a value, and Build writes the parsed number through the pointer, so one table
// serves both.
struct Field {
  const char* name;
  std::int32_t KivInstallerUiRecord::*member;
};

// Adding an entry here both registers --name for the command and lets build set that member.
constexpr Field kFields[] = {
    {"clickcount_detail", &KivInstallerUiRecord::clickcount_detail},
    {"clickcount_phoneorsd", &KivInstallerUiRecord::clickcount_phoneorsd},
    {"clickcount_delete", &KivInstallerUiRecord::clickcount_delete},
    {"clickcount_choosechange", &KivInstallerUiRecord::clickcount_choosechange},
    {"clickcount_popuplist", &KivInstallerUiRecord::clickcount_popuplist},
    {"clickcount_install", &KivInstallerUiRecord::clickcount_install},
    {"clickcount_uninstall", &KivInstallerUiRecord::clickcount_uninstall},
    {"installcount_once", &KivInstallerUiRecord::installcount_once},
    {"installtime_once", &KivInstallerUiRecord::installtime_once},
    {"runtime_once", &KivInstallerUiRecord::runtime_once},
};

// The UIRECORDINFO value of a query string, or the text itself when it is
// the value alone (which holds neither '=' nor '&').
std::optional<std::string_view> RecordValue(std::string_view text, std::string& error) {
  // A text holding neither '=' nor '&' is taken whole as the UIRECORDINFO value and skips the
  // KIVVER check entirely.
  if (text.find_first_of("=&") == std::string_view::npos) return text;
  std::optional<std::string_view> version;
  std::optional<std::string_view> record;
  // Splits on '&' into name=value pairs. A pair without '=' has its whole text as name and an
  // empty value, and when a name repeats the last one wins.
  while (!text.empty()) {
    const std::string_view pair = text.substr(0, text.find('&'));
    // Drops the pair and its '&'. With no '&' left, the pair is the whole rest: for "a=1&", the
    // pair "a=1" goes with 4 characters and the text ends empty.
    text.remove_prefix(pair.size() == text.size() ? text.size() : pair.size() + 1);
    const auto equals = pair.find('=');
    const std::string_view name = pair.substr(0, equals);
    const std::string_view value = equals == std::string_view::npos ? std::string_view() : pair.substr(equals + 1);
    if (name == kVersionTag) version = value;
    if (name == kRecordTag) record = value;
  }
  // The checks run in this order, so "KIVVER=999&UIRECORDINFO=x" reports "unknown KIVVER 999"
  // rather than anything about the record.
  if (!version) {
    error = "not a usage record: no KIVVER";
  } else if (*version != kVersion) {
    error = "unknown KIVVER " + std::string(*version);
  } else if (!record || record->empty()) {
    error = "not a usage record: no UIRECORDINFO";
  } else {
    return record;
  }
  return std::nullopt;
}

// The record's JSON text as the library wrote it, with its values; nothing
// with `error` set when the text is not a record. The version, the escapes,
// the codes and the members are all checked, as a server needs them.
std::optional<std::string> DecodeRecord(std::string_view text, RecordValues& values, std::string& error) {
  const auto record = RecordValue(text, error);
  if (!record) return std::nullopt;
  // Undoing the percent-escapes yields the JSON text.
  std::optional<std::string> json = encoding::DecodeFromUrl(*record);
  if (!json) {
    error = "UIRECORDINFO holds a malformed %-escape";
    return std::nullopt;
  }
  // A message returned by ReadRecordJson means the JSON failed its checks; otherwise `values` is
  // filled.
  if (auto fault = ReadRecordJson(*json, values)) {
    error = *fault;
    return std::nullopt;
  }
  // Returns the decoded text as received, not rebuilt from `values`, so plain decode shows exactly
  // what was sent.
  return json;
}

// Without --json the decoded text is printed as is. With --json one line is rebuilt from the
// parsed values.
int DecodeOne(const std::string& text, bool json) {
  RecordValues values;
  std::string error;
  const auto record = DecodeRecord(text, values, error);
  if (!record) return Fail("usage decode", error);
  if (!json) {
    Print(*record);
    return kSuccess;
  }
  std::string line;
  AppendRecordJson(values, line);
  PrintLine(line);
  return kSuccess;
}

// Records one a line; the output keeps up with a server's stream, a line
// at a time, and never stops at a bad line.
int DecodeLines() {
  auto input = InputStream::Open(KIV_WTEXT("-"));
  LineReader lines(std::move(*input));
  // These are reused for every line; `out` is cleared before each AppendRecordJson so a line holds
  // only its own record.
  RecordValues values;
  std::string error;
  std::string out;
  std::size_t skipped = 0;
  std::string_view line;
  while (lines.Next(line)) {
    // Blank lines are passed over silently and do not count as skipped.
    if (line.empty()) continue;
    if (!DecodeRecord(line, values, error)) {
      ++skipped;
      // Fail's status is ignored here: the line is reported with its number and reading goes on.
      Fail("usage decode", "line " + std::to_string(lines.number()) + ": " + error);
      continue;
    }
    out.clear();
    AppendRecordJson(values, out);
    out.push_back('\n');
    // Each record is printed as soon as its line is read, so the output follows the input as it
    // arrives.
    Print(out);
  }
  // Success only when no line was skipped; with two bad lines the end reads "2 lines skipped" and
  // Fail's status is returned.
  if (skipped == 0) return kSuccess;
  return Fail("usage decode", std::to_string(skipped) + (skipped == 1 ? " line" : " lines") + " skipped");
}

int Build(const Args& args) {
  // Value-initialized so every field not given stays 0.
  KivInstallerUiRecord record{};
  for (const Field& field : kFields) {
    const WChar* text = args.Option(field.name);
    if (text == nullptr) continue;
    const auto value = ParseDecimal(text);
    // The first bad number stops the build, naming its option, e.g. "--runtime_once: not a 32-bit
    // integer".
    if (!value) return UsageFail("usage build", std::string("--") + field.name + ": not a 32-bit integer");
    record.*field.member = *value;
  }
  // The host id is checked after the fields, so a bad field number is reported before a missing
  // --hostid.
  const WChar* host_id = args.Option("hostid");
  if (IsNullOrEmpty(host_id)) return UsageFail("usage build", "missing --hostid");
  const std::string text = usage::UsageRecordText(record, host_id);
  // An empty text from UsageRecordText is taken as failure to encode.
  if (text.empty()) return Fail("usage build", "the record could not be encoded");
  PrintLine(text);
  return kSuccess;
}

}  // namespace

int RunUsage(const Words& words) {
  // --hostid takes a value and --json is a flag; each field name is added as a valued option so
  // build accepts "--clickcount_install 3".
  std::vector<OptionSpec> options = {{"hostid", true}, {"json", false}};
  for (const Field& field : kFields) options.push_back({field.name, true});
  // The command takes one or two positional words, the first being the subcommand.
  return RunCommand({"usage", options, 1, 2, kHelp}, words, [](const Args& args) {
    const std::string sub = Narrow(args.positional[0]);
    const bool json = args.Has("json");
    if (sub == "decode") {
      if (auto usage = CheckCount("usage decode", args, 2, 2)) return *usage;
      // decode rejects any option but --json: the option count must be 1 with --json and 0 without
      // it, so "decode --hostid x R" fails.
      if (args.options.size() != (json ? 1 : 0)) return UsageFail("usage decode", "takes no options but --json");
      // A standard-stream word such as '-' switches to reading one record per line.
      if (IsStandardStream(args.positional[1])) return DecodeLines();
      return DecodeOne(Narrow(args.positional[1]), json);
    }
    // Checked before the subcommand is matched, so both "build --json" and an unknown subcommand
    // with --json report "takes no --json".
    if (json) return UsageFail("usage " + sub, "takes no --json");
    if (sub == "build") {
      if (auto usage = CheckCount("usage build", args, 1, 1)) return *usage;
      return Build(args);
    }
    return UsageFail("usage", "unknown subcommand '" + sub + "': decode or build");
  });
}

}  // namespace kiv::tool
