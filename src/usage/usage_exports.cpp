// Exports of the installer usage record.
#include <cstring>

#include "KivUtils.h"
#include "boundary/export_guard.h"
#include "usage/usage_record.h"

using kiv::boundary::Guarded;

extern "C" {

KIV_API int KIV_CALL BuildKivInstallerUiRecordInfo(const KivInstallerUiRecord* record, const KivWChar* hostId,
                                                   char** info) {
  if (record == nullptr || kiv::IsNullOrEmpty(hostId) || info == nullptr) return 0;
  return Guarded(0, [&] {
    const std::string text = kiv::usage::UsageRecordText(*record, kiv::WStringView(hostId));
    if (text.empty()) return 0;
    // The trailing () zero-fills all size+1 bytes, so the memcpy leaves the text terminated.
    char* buffer = new char[text.size() + 1]();
    std::memcpy(buffer, text.data(), text.size());
    *info = buffer;
    // The length excludes the terminator. The host frees the buffer only through
    // ReleaseKivInstallerUiRecordInfo, whose delete[] matches this new[].
    return static_cast<int>(text.size());
  });
}

KIV_API void KIV_CALL ReleaseKivInstallerUiRecordInfo(char* info) { delete[] info; }

}  // extern "C"
