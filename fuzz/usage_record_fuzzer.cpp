// Any record and any UTF-16 host identifier: the usage record text is plain
// ASCII behind its tag, and its encoded part decodes back to the JSON text
// byte for byte.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "KivUtils.h"
#include "encoding/base64.h"
#include "encoding/nibble_text.h"
#include "usage/usage_record.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  std::abort();
}

std::string UndoPercentEscapes(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out.push_back(text[i]);
      continue;
    }
    Check(i + 2 < text.size());
    out.push_back(static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2])));
    i += 2;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 4096) return 0;
  KivInstallerUiRecord record{};
  const std::size_t recordBytes = size < sizeof record ? size : sizeof record;
  if (recordBytes > 0) std::memcpy(&record, data, recordBytes);
  kiv::WString id;
  for (std::size_t i = recordBytes; i + 1 < size; i += 2) {
    const auto unit = static_cast<KivWChar>(data[i] | (data[i + 1] << 8));
    if (unit == 0) break;
    id.push_back(unit);
  }

  char* info = nullptr;
  const int length = BuildKivInstallerUiRecordInfo(&record, id.c_str(), &info);
  if (id.empty()) {
    Check(length == 0 && info == nullptr);
    return 0;
  }
  Check(length > 0 && info != nullptr);
  const std::string text(info, static_cast<std::size_t>(length));
  Check(info[length] == '\0');
  ReleaseKivInstallerUiRecordInfo(info);

  const std::string prefix = "KIVVER=1000&UIRECORDINFO=";
  Check(text.compare(0, prefix.size(), prefix) == 0);
  for (char c : text) Check(c > 0x20 && c < 0x7F);
  const std::string encoded = text.substr(prefix.size());
  Check(encoded.find_first_of("+/=&") == std::string::npos);
  const std::string base64 = UndoPercentEscapes(encoded);
  const std::string json = kiv::encoding::NibbleDecode(kiv::encoding::Base64DecodeBytes(base64, base64.size()));
  const std::string hostId = kiv::usage::HostIdBytes(id);
  Check(hostId.size() <= kiv::usage::kMaxHostIdBytes);
  Check(json == kiv::usage::UsageRecordJson(record, hostId));
  return 0;
}
