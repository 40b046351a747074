// The usage record: the host's counters as the text it sends on.
#include <cstdio>
#include <cstring>

#include "KivUtils.h"
#include "example_support.h"

int main() {
  KivInstallerUiRecord record = {};
  record.clickcount_install = 2;
  record.installcount_once = 1;
  record.runtime_once = 95;

  char* info = nullptr;
  const int length = BuildKivInstallerUiRecordInfo(&record, KIV_WTEXT("host-0001"), &info);
  example::Check(length > 0 && info != nullptr && std::strlen(info) == static_cast<size_t>(length),
                 "BuildKivInstallerUiRecordInfo");
  std::printf("%d bytes: %.60s...\n", length, info);
  example::Check(std::strncmp(info, "KIVVER=1000&UIRECORDINFO=", 25) == 0, "the version tag");
  ReleaseKivInstallerUiRecordInfo(info);  // never free() or delete

  example::Check(BuildKivInstallerUiRecordInfo(&record, KIV_WTEXT(""), &info) == 0, "an empty host id");
  return 0;
}
