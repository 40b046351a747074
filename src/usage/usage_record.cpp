#include "usage/usage_record.h"

#include <json/json.h>

#include "encoding/composite_codes.h"
#include "platform/platform.h"
#include "platform/utf8.h"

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

WStringView KeptHostId(WStringView hostId, std::size_t maxBytes) {
  std::size_t bytes = 0;
  std::size_t i = 0;
  while (i < hostId.size()) {
    // One character at a time, a surrogate pair as one, so that a cut never
    // falls inside a multi-byte character of the code page.
    std::size_t units = 1;
    if (IsHighSurrogate(hostId[i]) && i + 1 < hostId.size() && IsLowSurrogate(hostId[i + 1])) units = 2;
    const std::size_t size = platform::WideToAnsi(hostId.substr(i, units), platform::CodePage::kThreadAnsi).size();
    if (bytes + size > maxBytes) break;
    bytes += size;
    i += units;
  }
  return hostId.substr(0, i);
}

std::string HostIdText(WStringView hostId) {
  // jsoncpp reads its strings as UTF-8: the ANSI bytes themselves would come
  // out as other characters, and two identifiers as the same one.
  return platform::Utf16ToUtf8(KeptHostId(hostId));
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
  const std::string encoded = encoding::EncodeForUrl(UsageRecordJson(record, HostIdText(hostId)));
  if (encoded.empty()) return std::string();
  return "KIVVER=1000&UIRECORDINFO=" + encoded;
}

}  // namespace kiv::usage
