// Download lists: the download list and the download history in XML files
// the host names. Records are C++ objects: on Windows in Visual C++'s
// Release layout (the header's own types for other compilers).
#include <cstdio>
#include <memory>

#include "KivUtils.h"
#include "example_support.h"

int main() {
  const KivWChar* path = KIV_WTEXT("example-downloads.xml");
  std::remove("example-downloads.xml");

  // The host's records and list: the library only reads them.
  auto first = std::make_unique<DownloadRecord>();
  first->FileInfo.Key = KIV_WTEXT("com.example.first");  // an XML element name
  first->FileInfo.Url = KIV_WTEXT("https://downloads.example.com/first.apk");
  first->FileInfo.FileSize = 4096;
  auto second = std::make_unique<DownloadRecord>();
  second->FileInfo.Key = KIV_WTEXT("com.example.second");
  DownloadRecordList mine{first.get(), second.get()};
  example::Check(KivUtilsSaveDownloadList(&mine, path) == 1, "KivUtilsSaveDownloadList");
  std::printf("Count after save: %d\n", KivUtilsGetDownloadCount(path));

  // A loaded list goes back through its release function.
  DownloadRecordList* loaded = KivUtilsLoadDownloadList(path);
  example::Check(loaded != nullptr && loaded->size() == 2, "KivUtilsLoadDownloadList");
  for (const DownloadRecord* record : *loaded) {
    std::printf("  %s, %llu bytes\n", example::Utf8(record->FileInfo.Key.c_str()).c_str(),
                static_cast<unsigned long long>(record->FileInfo.FileSize));
  }
  KivUtilsReleseDownloadList(loaded);

  DownloadRecordList done{second.get()};
  example::Check(KivUtilsRemoveDownloadList(&done, path) == 1, "KivUtilsRemoveDownloadList");
  std::printf("Count after remove: %d\n", KivUtilsGetDownloadCount(path));
  example::Check(KivUtilsGetDownloadCount(path) == 1, "KivUtilsGetDownloadCount");

  // The history list, in the same file under its own element.
  DownloadFileInfo finished;
  finished.Key = KIV_WTEXT("com.example.first");
  finished.DownloadedTime = 1715941800;
  DownloadFileInfoList history{&finished};
  example::Check(KivUtilsSaveGameHistoryList(&history, path) == 1, "KivUtilsSaveGameHistoryList");
  DownloadFileInfoList* kept = KivUtilsLoadGameHistoryList(path);
  example::Check(kept != nullptr && kept->size() == 1 && kept->front()->DownloadedTime == 1715941800,
                 "KivUtilsLoadGameHistoryList");
  KivUtilsReleseDownloadHistoryList(kept);
  std::printf("history Count: %d\n", KivUtilsGetHistoryCount(path));
  return 0;
}
