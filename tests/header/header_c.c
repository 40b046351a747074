/* The public header as a C host sees it; compiled as C++ too, where a host
 * that uses only these functions compiles in every configuration. */
#include "KivUtils.h"

typedef KivWChar*(KIV_CALL* FileDigestFunction)(const KivWChar*, KivWChar*);
typedef int(KIV_CALL* UnzipFunction)(const KivWChar*, const KivWChar*);
typedef int(KIV_CALL* CountFunction)(const KivWChar*);

int header_is_usable(void);

int header_is_usable(void) {
  FileDigestFunction digest = GetFileMD5;
  UnzipFunction unzip = UnZipAllFile;
  CountFunction count = KivUtilsGetDownloadCount;
  KivWChar text[] = KIV_WTEXT("x");
  return digest != 0 && unzip != 0 && count != 0 && text[0] == 'x';
}
