// kivtool usage: the installer usage record, read back from its query-string
// form as the receiving server sees it, or built from numbers.
#include <json/json.h>

#include <memory>
#include <string>

#include "commands.h"
#include "encoding/composite_codes.h"
#include "usage/usage_record.h"

namespace kiv::tool {

namespace {

constexpr std::string_view kHelp =
    "usage: kivtool usage decode 'KIVVER=1000&UIRECORDINFO=...'\n"
    "       kivtool usage build --hostid ID [--FIELD N ...]\n"
    "\n"
    "decode  prints the JSON text of a usage record\n"
    "build   prints the record the library sends for these numbers (fields not\n"
    "        given are 0): clickcount_detail, clickcount_phoneorsd,\n"
    "        clickcount_delete, clickcount_choosechange, clickcount_popuplist,\n"
    "        clickcount_install, clickcount_uninstall, installcount_once,\n"
    "        installtime_once, runtime_once\n";

constexpr std::string_view kVersionTag = "KIVVER";
constexpr std::string_view kVersion = "1000";
constexpr std::string_view kRecordTag = "UIRECORDINFO";

struct Field {
  const char* name;
  std::int32_t KivInstallerUiRecord::*member;
};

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

bool IsJsonObject(const std::string& text) {
  Json::CharReaderBuilder builder;
  const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value value;
  std::string errors;
  return reader->parse(text.data(), text.data() + text.size(), &value, &errors) && value.isObject();
}

int Decode(const std::string& query) {
  // The query string's pairs, in the order the library writes them.
  std::string_view rest = query;
  std::optional<std::string_view> version;
  std::optional<std::string_view> record;
  while (!rest.empty()) {
    const std::string_view pair = rest.substr(0, rest.find('&'));
    rest.remove_prefix(pair.size() == rest.size() ? rest.size() : pair.size() + 1);
    const auto equals = pair.find('=');
    const std::string_view name = pair.substr(0, equals);
    const std::string_view value = equals == std::string_view::npos ? std::string_view() : pair.substr(equals + 1);
    if (name == kVersionTag) version = value;
    if (name == kRecordTag) record = value;
  }
  if (!version) return Fail("usage decode", "not a usage record: no KIVVER");
  if (*version != kVersion) return Fail("usage decode", "unknown KIVVER " + std::string(*version));
  if (!record || record->empty()) return Fail("usage decode", "not a usage record: no UIRECORDINFO");
  const std::optional<std::string> json = encoding::DecodeFromUrl(*record);
  if (!json) return Fail("usage decode", "UIRECORDINFO holds a malformed %-escape");
  if (!IsJsonObject(*json)) return Fail("usage decode", "UIRECORDINFO does not decode to a JSON object");
  Print(*json);
  return kSuccess;
}

int Build(const Args& args) {
  KivInstallerUiRecord record{};
  for (const Field& field : kFields) {
    const WChar* text = args.Option(field.name);
    if (text == nullptr) continue;
    const auto value = ParseDecimal(text);
    if (!value) return UsageFail("usage build", std::string("--") + field.name + ": not a 32-bit integer");
    record.*field.member = *value;
  }
  const WChar* host_id = args.Option("hostid");
  if (IsNullOrEmpty(host_id)) return UsageFail("usage build", "missing --hostid");
  const std::string text = usage::UsageRecordText(record, host_id);
  if (text.empty()) return Fail("usage build", "the record could not be encoded");
  PrintLine(text);
  return kSuccess;
}

}  // namespace

int RunUsage(const Words& words) {
  std::vector<OptionSpec> options = {{"hostid", true}};
  for (const Field& field : kFields) options.push_back({field.name, true});
  return RunCommand({"usage", options, 1, 2, kHelp}, words, [](const Args& args) {
    const std::string sub = Narrow(args.positional[0]);
    if (sub == "decode") {
      if (auto usage = CheckCount("usage decode", args, 2, 2)) return *usage;
      if (!args.options.empty()) return UsageFail("usage decode", "takes no options");
      return Decode(Narrow(args.positional[1]));
    }
    if (sub == "build") {
      if (auto usage = CheckCount("usage build", args, 1, 1)) return *usage;
      return Build(args);
    }
    return UsageFail("usage", "unknown subcommand '" + sub + "': decode or build");
  });
}

}  // namespace kiv::tool
