// Permission descriptions and package ratings in a safety library document.
#ifndef KIV_SAFETY_SAFETY_LOOKUPS_H
#define KIV_SAFETY_SAFETY_LOOKUPS_H

#include "KivUtils.h"
#include "encoding/tinyxml.h"

namespace kiv::safety {

// Fill the host's record in place, never clearing a field they do not write.
// 1 when cnname holds text afterwards / when a package or level was found.
int LookUpPermission(const TiXmlDocument& document, PermissionInfo& record);
int LookUpRate(const TiXmlDocument& document, RateInfo& record);

}  // namespace kiv::safety

#endif
