// kivtool permission, rate and driver: the library's lookups on a data file,
// each field found printed as "name: value".
#include <cstdio>
#include <memory>

#include "boundary/host_text.h"
#include "boundary/module_directory.h"
#include "commands.h"
#include "drivers/driver_lookup.h"
#include "encoding/encoded_xml_file.h"
#include "safety/safety_lookups.h"

namespace kiv::tool {

namespace {

using boundary::CopyToHostField;
using boundary::HostFieldText;

constexpr WChar kCatalogueName[] = KIV_WTEXT("UbrConfig.dat");

std::unique_ptr<TiXmlDocument> LoadDataFile(const WString& path) {
  if (!CheckReadable(path)) return nullptr;
  auto document = encoding::LoadEncodedXmlFile(path.c_str());
  if (!document) FailOn(path, "does not load (kivtool dat check tells why)");
  return document;
}

template <std::size_t N>
void PrintText(std::string_view name, const WChar (&field)[N]) {
  PrintField(name, Narrow(HostFieldText(field)));
}

std::string Id(std::uint32_t id) {
  char text[16];
  std::snprintf(text, sizeof text, "%04x", static_cast<unsigned>(id));
  return text;
}

int Permission(const Args& args) {
  const auto document = LoadDataFile(args.positional[0]);
  if (!document) return kFailure;
  PermissionInfo record{};
  CopyToHostField(record.enname, args.positional[1]);
  if (safety::LookUpPermission(*document, record) == 0) return FailOn(args.positional[1], "no such permission");
  PrintText("enname", record.enname);
  PrintText("cnname", record.cnname);
  PrintField("scores", std::to_string(record.scores));
  PrintText("suggest", record.suggest);
  return kSuccess;
}

int Rate(const Args& args) {
  RateInfo record{};
  const WChar* score = args.Option("score");
  if (score == nullptr) return UsageFail("rate", "missing --score");
  const auto value = ParseDecimal(score);
  if (!value) return UsageFail("rate", "--score: not a 32-bit integer");
  record.score = *value;
  if (const WChar* md5 = args.Option("md5")) CopyToHostField(record.md5, md5);
  const auto document = LoadDataFile(args.positional[0]);
  if (!document) return kFailure;
  if (safety::LookUpRate(*document, record) == 0) return Fail("rate", "no entry and no level for this package");
  PrintText("rate", record.rate);
  PrintText("suggest", record.suggest);
  PrintField("starlevel", std::to_string(record.starlevel));
  return kSuccess;
}

int Driver(const Args& args) {
  DriverXmlInfo record{};
  const auto vendor = ParseHex(args.positional[0]);
  const auto product = ParseHex(args.positional[1]);
  if (!vendor || !product) return UsageFail("driver", "VID and PID are hexadecimal numbers");
  record.vendorId = *vendor;
  record.productId = *product;
  // By default the catalogue the library reads: beside its module, which
  // here is the tool.
  WString path;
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
  if (found == 0) return Fail("driver", Id(*vendor) + ":" + Id(*product) + ": not in the catalogue");
  PrintField("vendor", Id(record.vendorId));
  PrintField("product", Id(record.productId));
  PrintField("debugModule", std::to_string(record.debugModule));
  PrintField("identifyType", std::to_string(record.identifyType));
  const struct {
    const char* name;
    WStringView text;
  } drivers[] = {{"xp32driver", HostFieldText(record.xp32driver)},
                 {"xp64driver", HostFieldText(record.xp64driver)},
                 {"win732driver", HostFieldText(record.win732driver)},
                 {"win764driver", HostFieldText(record.win764driver)}};
  for (const auto& driver : drivers) {
    if (!driver.text.empty()) PrintField(driver.name, Narrow(driver.text));
  }
  return kSuccess;
}

}  // namespace

int RunPermission(const Words& words) {
  return RunCommand({"permission",
                     {},
                     2,
                     2,
                     "usage: kivtool permission DAT NAME\n"
                     "looks the permission NAME (its English name) up in the safety library DAT\n"},
                    words, Permission);
}

int RunRate(const Words& words) {
  return RunCommand({"rate",
                     {{"md5", true}, {"score", true}},
                     1,
                     1,
                     "usage: kivtool rate DAT [--md5 DIGEST] --score N\n"
                     "rates a package with the safety library DAT: by its MD5 digest text when\n"
                     "the library lists it, else by the level that holds its score\n"},
                    words, Rate);
}

int RunDriver(const Words& words) {
  return RunCommand({"driver",
                     {{"catalogue", true}},
                     2,
                     2,
                     "usage: kivtool driver VID PID [--catalogue FILE]\n"
                     "looks the phone with these USB identifiers (hexadecimal) up in the driver\n"
                     "catalogue: FILE, or UbrConfig.dat beside the tool as the library does\n"},
                    words, Driver);
}

}  // namespace kiv::tool
