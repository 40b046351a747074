// Export of the zip archive extraction.
#include "KivUtils.h"
#include "archive/extract_all.h"
#include "boundary/export_guard.h"

using kiv::boundary::Guarded;

extern "C" {

KIV_API int KIV_CALL UnZipAllFile(const KivWChar* destinationDirectory, const KivWChar* archivePath) {
  return Guarded(0, [&] { return kiv::archive::ExtractAllItems(destinationDirectory, archivePath).complete() ? 1 : 0; });
}

}  // extern "C"
