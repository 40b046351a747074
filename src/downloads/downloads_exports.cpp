// Exports of the download list and the download history list. The host's
// records cross through the boundary's host-record layer.
#include <utility>

#include "KivUtils.h"
#include "boundary/export_guard.h"
#include "boundary/host_records.h"
#include "downloads/list_files.h"

using kiv::boundary::EntriesOf;
using kiv::boundary::Guarded;
using kiv::boundary::NewHostList;
using kiv::boundary::ReleaseHostList;

namespace downloads = kiv::downloads;

extern "C" {

// A null list returns 0 without touching `path`. 0 is both the failure result and the fallback
// given to Guarded.
KIV_API int KIV_CALL KivUtilsSaveDownloadList(DownloadRecordList* list, const KivWChar* path) {
  if (list == nullptr) return 0;
  return Guarded(0, [&] { return downloads::SaveDownloadEntries(EntriesOf(*list), path) ? 1 : 0; });
}

// A list returned here is built by NewHostList and is released with KivUtilsReleseDownloadList.
// Null means the entries could not be loaded.
KIV_API DownloadRecordList* KIV_CALL KivUtilsLoadDownloadList(const KivWChar* path) {
  return Guarded(static_cast<DownloadRecordList*>(nullptr), [&] {
    auto entries = downloads::LoadDownloadEntries(path);
    return entries ? NewHostList(std::move(*entries)) : nullptr;
  });
}

KIV_API int KIV_CALL KivUtilsRemoveDownloadList(DownloadRecordList* list, const KivWChar* path) {
  if (list == nullptr) return 0;
  return Guarded(0, [&] { return downloads::RemoveDownloadEntries(EntriesOf(*list), path) ? 1 : 0; });
}

// The stored count is narrowed to int.
KIV_API int KIV_CALL KivUtilsGetDownloadCount(const KivWChar* path) {
  return Guarded(0, [&] { return static_cast<int>(downloads::StoredDownloadCount(path)); });
}

// The counterpart of KivUtilsLoadDownloadList.
KIV_API void KIV_CALL KivUtilsReleseDownloadList(DownloadRecordList* list) { ReleaseHostList(list); }

// The same pattern as the download list, for DownloadFileInfoList and the history entries.
KIV_API int KIV_CALL KivUtilsSaveGameHistoryList(DownloadFileInfoList* list, const KivWChar* path) {
  if (list == nullptr) return 0;
  return Guarded(0, [&] { return downloads::SaveHistoryEntries(EntriesOf(*list), path) ? 1 : 0; });
}

// A list returned here is released with KivUtilsReleseDownloadHistoryList.
KIV_API DownloadFileInfoList* KIV_CALL KivUtilsLoadGameHistoryList(const KivWChar* path) {
  return Guarded(static_cast<DownloadFileInfoList*>(nullptr), [&] {
    auto entries = downloads::LoadHistoryEntries(path);
    return entries ? NewHostList(std::move(*entries)) : nullptr;
  });
}

KIV_API int KIV_CALL KivUtilsRemoveGameHistoryList(DownloadFileInfoList* list, const KivWChar* path) {
  if (list == nullptr) return 0;
  return Guarded(0, [&] { return downloads::RemoveHistoryEntries(EntriesOf(*list), path) ? 1 : 0; });
}

// The stored history count is narrowed to int.
KIV_API int KIV_CALL KivUtilsGetHistoryCount(const KivWChar* path) {
  return Guarded(0, [&] { return static_cast<int>(downloads::StoredHistoryCount(path)); });
}

KIV_API void KIV_CALL KivUtilsReleseDownloadHistoryList(DownloadFileInfoList* list) { ReleaseHostList(list); }

}  // extern "C"
