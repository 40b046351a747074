// A phone's settings and drivers in the driver catalogue, by its USB vendor
// and product identifiers.
#ifndef KIV_DRIVERS_DRIVER_LOOKUP_H
#define KIV_DRIVERS_DRIVER_LOOKUP_H

#include "KivUtils.h"
#include "encoding/tinyxml.h"

namespace kiv::drivers {

// Fills the host's record in place; fields written before a later step
// fails stay written. 1 when the phone's "module" element was reached.
int LookUpDriver(const TiXmlDocument& catalogue, DriverXmlInfo& record);

// Loads "UbrConfig.dat" beside the library and looks the phone up in it.
int LookUpDriverInCatalogueFile(DriverXmlInfo& record);

}  // namespace kiv::drivers

#endif
