// The list declarations as a C++ host uses them: records, lists, a host
// object and every list function. Compiled for each kind of host, never run.
#include "KivUtils.h"
#if defined(_WIN32) && !defined(_MSC_VER)
#include <windows.h>  // KERNEL32 as declared there agrees with the header
#endif

class Attached : public KivHostObject {};

int UsesTheLists(const KivWChar* path);

int UsesTheLists(const KivWChar* path) {
  DownloadRecord record;
  record.FileInfo.Key = KIV_WTEXT("key");
  record.FileInfo.HostObject = new Attached();
  DownloadRecordList list;
  list.push_back(&record);
  int results = KivUtilsSaveDownloadList(&list, path) + KivUtilsRemoveDownloadList(&list, path);
  DownloadRecordList* loaded = KivUtilsLoadDownloadList(path);
  if (loaded != nullptr && !loaded->empty()) results += static_cast<int>((*loaded)[0]->StartTime);
  KivUtilsReleseDownloadList(loaded);

  DownloadFileInfo info;
  info.Url = KIV_WTEXT("url");
  DownloadFileInfoList history;
  history.push_back(&info);
  results += KivUtilsSaveGameHistoryList(&history, path) + KivUtilsRemoveGameHistoryList(&history, path);
  KivUtilsReleseDownloadHistoryList(KivUtilsLoadGameHistoryList(path));
  return results + KivUtilsGetDownloadCount(path) + KivUtilsGetHistoryCount(path);
}
