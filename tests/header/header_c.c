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

/* The version macros are numbers a host can test in #if. */
#if !defined(KIVUTILS_VERSION_STRING) || KIVUTILS_VERSION_MAJOR < 1 || KIVUTILS_VERSION_MINOR < 0 || \
    KIVUTILS_VERSION_PATCH < 0
#error "KivUtils.h gives no usable version"
#endif
