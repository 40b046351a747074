// Names older hosts still import. They do nothing.
#include "KivUtils.h"
#include "boundary/export_alias.h"

extern "C" KIV_API int KIV_CALL Base64Decode(void) { return 0; }

KIV_EXPORT_ALIAS(GetPhoneName, Base64Decode, int, (void))
