#include "usage/usage_record.h"

#include <json/json.h>

#include "encoding/composite_codes.h"
#include "platform/platform.h"

namespace kiv::usage {

namespace {

bool IsHighSurrogate(WChar unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(WChar unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The styled writer is jsoncpp's older interface, marked deprecated; its
// output is the record's format, so it stays.
std::string WriteStyled(const Json::Value& value) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  Json::StyledWriter writer;
  return writer.write(value);
#pragma GCC diagnostic pop
}

}  // namespace

std::string HostIdBytes(WStringView hostId, std::size_t maxBytes) {
  std::string bytes;
  std::size_t i = 0;
  while (i < hostId.size()) {
    // One character at a time, a surrogate pair as one, so that a cut never
    // falls inside a multi-byte character of the code page.
    std::size_t units = 1;
    if (IsHighSurrogate(hostId[i]) && i + 1 < hostId.size() && IsLowSurrogate(hostId[i + 1])) units = 2;
    const std::string character = platform::WideToAnsi(hostId.substr(i, units), platform::CodePage::kThreadAnsi);
    if (bytes.size() + character.size() > maxBytes) break;
    bytes += character;
    i += units;
  }
  return bytes;
}

std::string UsageRecordJson(const KivInstallerUiRecord& record, const std::string& hostId) {
  Json::Value root(Json::objectValue);
  root["hostid"] = hostId;
  root["clickcount_detail"] = record.clickcount_detail;
  root["clickcount_phoneorsd"] = record.clickcount_phoneorsd;
  root["clickcount_delete"] = record.clickcount_delete;
  root["clickcount_choosechange"] = record.clickcount_choosechange;
  root["clickcount_popuplist"] = record.clickcount_popuplist;
  root["clickcount_install"] = record.clickcount_install;
  root["clickcount_uninstall"] = record.clickcount_uninstall;
  root["installcount_once"] = record.installcount_once;
  root["installtime_once"] = record.installtime_once;
  root["runtime_once"] = record.runtime_once;
  return WriteStyled(root);
}

std::string UsageRecordText(const KivInstallerUiRecord& record, WStringView hostId) {
  const std::string encoded = encoding::EncodeForUrl(UsageRecordJson(record, HostIdBytes(hostId)));
  if (encoded.empty()) return std::string();
  return "KIVVER=1000&UIRECORDINFO=" + encoded;
}

}  // namespace kiv::usage
