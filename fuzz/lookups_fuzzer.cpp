// Any XML text, parsed as the data files are, through the permission, rating
// and driver lookups with fixed records: nothing is written past a record.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "KivUtils.h"
#include "drivers/driver_lookup.h"
#include "encoding/encoded_xml_file.h"
#include "safety/safety_lookups.h"

namespace {

// The record is followed directly by 16 canary bytes. The canary's alignment is 1, so a write past
// the record lands in it.
template <typename Record>
struct Guarded {
  Record record;
  unsigned char canary[16];
};

template <typename Record>
void Fill(Guarded<Record>& guarded) {
  // The record and the canary are both set to 0x5A, so any write into the canary changes some
  // byte.
  std::memset(&guarded, 0x5A, sizeof guarded);
}

template <typename Record>
void CheckCanary(const Guarded<Record>& guarded) {
  for (unsigned char byte : guarded.canary) {
    if (byte != 0x5A) std::abort();
  }
}

// Copies the text and a terminator with no length limit; the callers here pass only one-letter
// texts.
void SetText(KivWChar* field, const char* ascii) {
  while (*ascii) *field++ = static_cast<KivWChar>(*ascii++);
  *field = 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Inputs that do not parse as a document are skipped.
  auto document = kiv::encoding::ParseDocumentText(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!document) return 0;

  Guarded<PermissionInfo> permission;
  Fill(permission);
  SetText(permission.record.enname, "a");
  kiv::safety::LookUpPermission(*document, permission.record);
  CheckCanary(permission);

  Guarded<RateInfo> rate;
  Fill(rate);
  // Rate is looked up twice: first with an md5 text, then with md5 emptied. By the lookups
  // example, the second lookup chooses the level by score range.
  SetText(rate.record.md5, "m");
  rate.record.score = 50;
  kiv::safety::LookUpRate(*document, rate.record);
  CheckCanary(rate);
  rate.record.md5[0] = 0;
  kiv::safety::LookUpRate(*document, rate.record);
  CheckCanary(rate);

  Guarded<DriverXmlInfo> driver;
  Fill(driver);
  driver.record.vendorId = 1;
  driver.record.productId = 2;
  kiv::drivers::LookUpDriver(*document, driver.record);
  CheckCanary(driver);
  // The check also requires that the driver lookup leaves hostBlock with its 0x5A fill.
  for (unsigned char byte : driver.record.hostBlock) {
    if (byte != 0x5A) std::abort();
  }
  return 0;
}
