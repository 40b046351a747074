// Export of the driver catalogue lookup.
#include "KivUtils.h"
#include "boundary/export_guard.h"
#include "drivers/driver_lookup.h"

extern "C" KIV_API int KIV_CALL GetKivDriverXmlInfo(DriverXmlInfo* record) {
  // A null record returns 0 without loading the catalogue.
  if (record == nullptr) return 0;
  return kiv::boundary::Guarded(0, [&] { return kiv::drivers::LookUpDriverInCatalogueFile(*record); });
}
