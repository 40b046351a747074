// Any record and any UTF-16 host identifier: the usage record text is plain
// ASCII behind its tag, and its encoded part decodes back to the JSON text
// byte for byte.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "KivUtils.h"
#include "encoding/composite_codes.h"
#include "platform/platform.h"
#include "usage/usage_record.h"

namespace {

// Aborting on a false condition turns each broken property into a crash that the fuzzer records as
// a finding.
void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // With the 40-byte record taken first, this caps the host identifier at (4096 - 40) / 2 = 2028
  // units.
  if (size > 4096) return 0;
  KivInstallerUiRecord record{};
  // An input shorter than the record fills only its leading counters and leaves the rest zero.
  const std::size_t recordBytes = size < sizeof record ? size : sizeof record;
  if (recordBytes > 0) std::memcpy(&record, data, recordBytes);
  kiv::WString id;
  // Bytes after the record pair up as little-endian UTF-16 units, so 0x41 0x00 gives U+0041; an
  // odd last byte is dropped.
  for (std::size_t i = recordBytes; i + 1 < size; i += 2) {
    const auto unit = static_cast<KivWChar>(data[i] | (data[i + 1] << 8));
    if (unit == 0) break;
    id.push_back(unit);
  }

  char* info = nullptr;
  const int length = BuildKivInstallerUiRecordInfo(&record, id.c_str(), &info);
  // An empty identifier must allocate nothing and leave info null.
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
  const std::optional<std::string> json = kiv::encoding::DecodeFromUrl(encoded);
  Check(json.has_value());
  const kiv::WStringView kept = kiv::usage::KeptHostId(id);
  // The kept identifier must be a prefix of the given one.
  Check(kept == kiv::WStringView(id).substr(0, kept.size()));
  Check(kiv::platform::WideToAnsi(kept, kiv::platform::CodePage::kThreadAnsi).size() <= kiv::usage::kMaxHostIdBytes);
  Check(*json == kiv::usage::UsageRecordJson(record, kiv::usage::HostIdText(id)));
  return 0;
}
