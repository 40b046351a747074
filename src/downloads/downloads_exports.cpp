// Exports of the download list and the download history list.
#include "KivUtils.h"
#include "boundary/export_guard.h"
#include "downloads/list_files.h"

using kiv::boundary::Guarded;

extern "C" {

KIV_API int KIV_CALL KivUtilsSaveDownloadList(DownloadRecordList* list, const KivWChar* path) {
  if (list == nullptr) return 0;
  return Guarded(0, [&] { return kiv::downloads::SaveDownloadRecords(*list, path) ? 1 : 0; });
}

KIV_API DownloadRecordList* KIV_CALL KivUtilsLoadDownloadList(const KivWChar* path) {
  return Guarded(static_cast<DownloadRecordList*>(nullptr), [&] { return kiv::downloads::LoadDownloadRecords(path); });
}

KIV_API int KIV_CALL KivUtilsRemoveDownloadList(DownloadRecordList* list, const KivWChar* path) {
  if (list == nullptr) return 0;
  return Guarded(0, [&] { return kiv::downloads::RemoveDownloadRecords(*list, path) ? 1 : 0; });
}

KIV_API int KIV_CALL KivUtilsGetDownloadCount(const KivWChar* path) {
  return Guarded(0, [&] { return static_cast<int>(kiv::downloads::StoredDownloadCount(path)); });
}

KIV_API void KIV_CALL KivUtilsReleseDownloadList(DownloadRecordList* list) {
  kiv::downloads::ReleaseDownloadRecords(list);
}

KIV_API int KIV_CALL KivUtilsSaveGameHistoryList(DownloadFileInfoList* list, const KivWChar* path) {
  if (list == nullptr) return 0;
  return Guarded(0, [&] { return kiv::downloads::SaveHistoryRecords(*list, path) ? 1 : 0; });
}

KIV_API DownloadFileInfoList* KIV_CALL KivUtilsLoadGameHistoryList(const KivWChar* path) {
  return Guarded(static_cast<DownloadFileInfoList*>(nullptr), [&] { return kiv::downloads::LoadHistoryRecords(path); });
}

KIV_API int KIV_CALL KivUtilsRemoveGameHistoryList(DownloadFileInfoList* list, const KivWChar* path) {
  if (list == nullptr) return 0;
  return Guarded(0, [&] { return kiv::downloads::RemoveHistoryRecords(*list, path) ? 1 : 0; });
}

KIV_API int KIV_CALL KivUtilsGetHistoryCount(const KivWChar* path) {
  return Guarded(0, [&] { return static_cast<int>(kiv::downloads::StoredHistoryCount(path)); });
}

KIV_API void KIV_CALL KivUtilsReleseDownloadHistoryList(DownloadFileInfoList* list) {
  kiv::downloads::ReleaseHistoryRecords(list);
}

}  // extern "C"
