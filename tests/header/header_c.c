/* The public header as a C host sees it. */
#include "KivUtils.h"

typedef KivWChar*(KIV_CALL* FileDigestFunction)(const KivWChar*, KivWChar*);

int header_is_usable(void);

int header_is_usable(void) {
  FileDigestFunction digest = GetFileMD5;
  KivWChar text[] = KIV_WTEXT("x");
  return digest != 0 && text[0] == 'x';
}
