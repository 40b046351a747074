// Exports of the safety library lookups.
#include "KivUtils.h"
#include "boundary/export_guard.h"
#include "safety/safety_lookups.h"

using kiv::boundary::Guarded;

namespace {

const TiXmlDocument* AsDocument(const KivXmlDocument* handle) { return reinterpret_cast<const TiXmlDocument*>(handle); }

}  // namespace

extern "C" {

KIV_API int KIV_CALL GetPermissionInfo(const KivXmlDocument* document, PermissionInfo* record) {
  if (document == nullptr || record == nullptr) return 0;
  return Guarded(0, [&] { return kiv::safety::LookUpPermission(*AsDocument(document), *record); });
}

KIV_API int KIV_CALL GetRateInfo(const KivXmlDocument* document, RateInfo* record) {
  if (document == nullptr || record == nullptr) return 0;
  return Guarded(0, [&] { return kiv::safety::LookUpRate(*AsDocument(document), *record); });
}

// Hosts open the safety library with OpenKivEncodeFile. This older entry
// point never opened anything and returns 0, which those hosts rely on.
KIV_API int KIV_CALL OpenSafetyLibrary(void) { return 0; }

}  // extern "C"
