// kivtool permission, rate and driver: the library's lookups on a data file,
// each field found printed as "name: value", or as one JSON object.
#include <cstdio>
#include <memory>

#include "boundary/host_text.h"
#include "boundary/module_directory.h"
#include "commands.h"
#include "drivers/driver_lookup.h"
#include "encoding/encoded_xml_file.h"
#include "json_text.h"
#include "tool_io.h"
#include "platform/platform.h"
#include "safety/safety_lookups.h"

namespace kiv::tool {

namespace {

using boundary::CopyToHostField;
using boundary::HostFieldText;

// The catalogue name looked for beside the module when --catalogue is not given.
constexpr WChar kCatalogueName[] = KIV_WTEXT("UbrConfig.dat");

// The file as the library loads it; standard input as the loader takes a
// file's content.
std::unique_ptr<TiXmlDocument> LoadDataFile(const WString& path) {
  std::unique_ptr<TiXmlDocument> document;
  // "-" is read whole and decoded as a file's content would be.
  if (IsStandardStream(path)) {
    const auto content = ReadInput(path, platform::Sharing::kReaders);
    if (!content) return nullptr;
    document = encoding::LoadEncodedXmlContent(*content).document;
  } else {
    if (!CheckReadable(path)) return nullptr;
    document = encoding::LoadEncodedXmlFile(path.c_str());
  }
  // The failure is reported here, so callers only return kFailure on null.
  if (!document) FailOn(path, "does not load (kivtool dat check tells why)");
  return document;
}

// The fields of a found record: "name: value" lines, or with --json one
// JSON object.
class Report {
 public:
  // json_ is fixed here: every field either goes into the object or prints at once as a line.
  explicit Report(const Args& args) : json_(args.Has("json")) {}

  // For the fixed-size wide arrays of a record, with N deduced; HostFieldText takes the text out
  // of the field.
  template <std::size_t N>
  Report& Text(std::string_view name, const WChar (&field)[N]) {
    return Text(name, HostFieldText(field));
  }
  Report& Text(std::string_view name, WStringView text) {
    // In line mode the order of calls is the order of the lines; in JSON mode nothing prints until
    // Done.
    json_ ? void(object_.Text(name, text)) : PrintField(name, Narrow(text));
    return *this;
  }
  Report& Number(std::string_view name, std::int64_t value) {
    json_ ? void(object_.Number(name, value)) : PrintField(name, std::to_string(value));
    return *this;
  }
  // Prints the object only in JSON mode, and returns kSuccess either way.
  int Done() const {
    if (json_) PrintLine(object_.Done());
    return kSuccess;
  }

 private:
  bool json_;
  JsonObject object_;
};

// At least four lowercase hex digits, zero-padded: 0x12d1 gives "12d1" and 0x5 gives "0005". Any
// 32-bit value fits the buffer.
std::string Id(std::uint32_t id) {
  char text[16];
  std::snprintf(text, sizeof text, "%04x", static_cast<unsigned>(id));
  return text;
}

int Permission(const Args& args) {
  const auto document = LoadDataFile(args.positional[0]);
  if (!document) return kFailure;
  PermissionInfo record{};
  // The English name is the key; on a match the lookup fills the other fields of the record.
  CopyToHostField(record.enname, args.positional[1]);
  // A result of 0 means no record with that name.
  if (safety::LookUpPermission(*document, record) == 0) return FailOn(args.positional[1], "no such permission");
  return Report(args)
      .Text("enname", record.enname)
      .Text("cnname", record.cnname)
      .Number("scores", record.scores)
      .Text("suggest", record.suggest)
      .Done();
}

int Rate(const Args& args) {
  RateInfo record{};
  // --score is required, and it is checked before the file loads, so usage errors come without
  // reading anything.
  const WChar* score = args.Option("score");
  if (score == nullptr) return UsageFail("rate", "missing --score");
  const auto value = ParseDecimal(score);
  if (!value) return UsageFail("rate", "--score: not a 32-bit integer");
  record.score = *value;
  // Without --md5 the digest field stays zeroed from the record's value-initialisation.
  if (const WChar* md5 = args.Option("md5")) CopyToHostField(record.md5, md5);
  const auto document = LoadDataFile(args.positional[0]);
  if (!document) return kFailure;
  // A result of 0 means neither a listed digest nor a level matched.
  if (safety::LookUpRate(*document, record) == 0) return Fail("rate", "no entry and no level for this package");
  return Report(args)
      .Text("rate", record.rate)
      .Text("suggest", record.suggest)
      .Number("starlevel", record.starlevel)
      .Done();
}

int Driver(const Args& args) {
  DriverXmlInfo record{};
  // ParseHex takes up to eight hex digits, with an optional 0x.
  const auto vendor = ParseHex(args.positional[0]);
  const auto product = ParseHex(args.positional[1]);
  if (!vendor || !product) return UsageFail("driver", "VID and PID are hexadecimal numbers");
  record.vendorId = *vendor;
  record.productId = *product;
  // By default the catalogue the library reads: beside its module, which
  // here is the tool.
  WString path;
  // --catalogue wins; otherwise the default name is resolved in the directory that Run stored.
  if (const WChar* file = args.Option("catalogue")) {
    path = file;
  } else if (auto beside = boundary::DataFilePath(kCatalogueName)) {
    path = beside->data();
  } else {
    return Fail("driver", "the tool's directory cannot be named");
  }
  const auto catalogue = LoadDataFile(path);
  if (!catalogue) return kFailure;
  const int found = drivers::LookUpDriver(*catalogue, record);
  // Names the identifiers as parsed, for example "12d1:1001: not in the catalogue".
  if (found == 0) return Fail("driver", Id(*vendor) + ":" + Id(*product) + ": not in the catalogue");
  Report report(args);
  // The ids are written as hex, then widened so they go through Report's text path like the other
  // fields.
  const WString vendor_id = platform::AnsiToWide(Id(record.vendorId), platform::CodePage::kThreadAnsi);
  const WString product_id = platform::AnsiToWide(Id(record.productId), platform::CodePage::kThreadAnsi);
  report.Text("vendor", vendor_id)
      .Text("product", product_id)
      .Number("debugModule", record.debugModule)
      .Number("identifyType", record.identifyType);
  const struct {
    const char* name;
    WStringView text;
  } drivers[] = {{"xp32driver", HostFieldText(record.xp32driver)},
                 {"xp64driver", HostFieldText(record.xp64driver)},
                 {"win732driver", HostFieldText(record.win732driver)},
                 {"win764driver", HostFieldText(record.win764driver)}};
  // Lines only for the drivers named; JSON has every member.
  for (const auto& driver : drivers) {
    // Line mode skips drivers with empty names; JSON gets all four, empty ones as "".
    if (!driver.text.empty() || args.Has("json")) report.Text(driver.name, driver.text);
  }
  return report.Done();
}

}  // namespace

int RunPermission(const Words& words) {
  // Options marked true take a value. The two numbers are the least and most positional arguments.
  return RunCommand({"permission",
                     {{"json", false}},
                     2,
                     2,
                     "usage: kivtool permission [--json] DAT NAME\n"
                     "looks the permission NAME (its English name) up in the safety library DAT;\n"
                     "--json prints the record as one JSON object\n"},
                    words, Permission);
}

int RunRate(const Words& words) {
  // --md5 and --score take values; DAT is the one positional argument.
  return RunCommand({"rate",
                     {{"md5", true}, {"score", true}, {"json", false}},
                     1,
                     1,
                     "usage: kivtool rate [--json] DAT [--md5 DIGEST] --score N\n"
                     "rates a package with the safety library DAT: by its MD5 digest text when\n"
                     "the library lists it, else by the level that holds its score; --json prints\n"
                     "the record as one JSON object\n"},
                    words, Rate);
}

int RunDriver(const Words& words) {
  return RunCommand({"driver",
                     {{"catalogue", true}, {"json", false}},
                     2,
                     2,
                     "usage: kivtool driver [--json] VID PID [--catalogue FILE]\n"
                     "looks the phone with these USB identifiers (hexadecimal) up in the driver\n"
                     "catalogue: FILE, or UbrConfig.dat beside the tool as the library does;\n"
                     "--json prints the record as one JSON object\n"},
                    words, Driver);
}

}  // namespace kiv::tool
