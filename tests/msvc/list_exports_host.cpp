/*
 * A C++ host built as Visual C++ builds one in Release, linked against
 * KivUtils.lib, whose std::wstring and std::vector are Visual C++'s (the
 * stand-ins in stl/). It saves, loads, removes and counts both lists with
 * texts in the inline buffer, on the heap and in blocks of 4096 bytes or
 * more, and lists whose arrays cross 4096 bytes; then it does with loaded
 * lists what C++ programs do (reads them, assigns longer and shorter texts,
 * attaches host objects, adds and takes out records) before releasing
 * them, and checks the process heap (valid, and as busy as before the load)
 * and the destructor count.
 */
#include <string>
#include <vector>

#include "KivUtils.h"
#include "msvc_host_support.h"

namespace {

const wchar_t kPath[] = L"msvc-host-lists.xml";
const size_t kManyRecords = 1100; /* 4400 bytes of pointers */
const size_t kLongText = 3000;    /* 6002 bytes with the terminator */

int g_destroyed = 0;

class CountedObject : public KivHostObject {
 public:
  ~CountedObject() override { ++g_destroyed; }
};

std::wstring Number(const wchar_t *prefix, size_t value) {
  std::wstring text(prefix);
  wchar_t digits[12];
  size_t count = 0;
  do {
    digits[count++] = static_cast<wchar_t>(L'0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (count > 0) text.push_back(digits[--count]);
  return text;
}

/*
 * A text as the library must have laid it out, read from its bytes: the
 * length at 16, the capacity at 20, the units inline while the capacity is
 * 7 or less, else in a process heap block, over-aligned from 4096 bytes on.
 */
bool LaidOutAsVisualCpp(const std::wstring &text, const std::wstring &expected) {
  const unsigned char *bytes = reinterpret_cast<const unsigned char *>(&text);
  const size_t size = *reinterpret_cast<const size_t *>(bytes + 16);
  const size_t capacity = *reinterpret_cast<const size_t *>(bytes + 20);
  if (sizeof(text) != 24 || size != expected.size() || capacity < size) return false;
  const wchar_t *units = reinterpret_cast<const wchar_t *>(bytes);
  if (capacity > 7) {
    units = *reinterpret_cast<wchar_t *const *>(bytes);
    const size_t block_bytes = (capacity + 1) * sizeof(wchar_t);
    const void *block = units;
    size_t extra = 0;
    if (block_bytes >= 4096) {
      const uintptr_t address = reinterpret_cast<uintptr_t>(units);
      const uintptr_t heap_block = reinterpret_cast<const uintptr_t *>(address)[-1];
      if (address % 32 != 0 || address - heap_block < 4 || address - heap_block > 35) return false;
      block = reinterpret_cast<const void *>(heap_block);
      extra = 35;
    }
    const size_t heap_size = HeapSize(GetProcessHeap(), 0, block);
    if (heap_size == static_cast<size_t>(-1) || heap_size < block_bytes + extra) return false;
  }
  for (size_t i = 0; i < size; ++i) {
    if (units[i] != expected[i]) return false;
  }
  return units[size] == 0;
}

bool HeapIsValid() { return HeapValidate(GetProcessHeap(), 0, nullptr) != 0; }

/* The texts of record i: of every length 0 to 16 in turn, one long one. */
std::wstring Varied(size_t i, wchar_t unit) { return std::wstring(i == 5 ? kLongText : i % 17, unit); }

/* A key outside ASCII, in the default ANSI code page (1252). */
const wchar_t kAccentedKey[] = L"cl\u00e9_\u00fc";

std::wstring KeyOf(size_t i) { return i == 3 ? std::wstring(kAccentedKey) : Number(L"k", i); }

void Fill(DownloadRecord &record, size_t i) {
  record.FileInfo.Key = KeyOf(i);
  record.FileInfo.Url = Varied(i, L'u');
  record.FileInfo.ImgUrl = Varied(i + 1, L'i');
  record.FileInfo.FilePath = Varied(i + 2, L'p');
  record.FileInfo.Crc32 = Number(L"", i);
  record.FileInfo.FileSize = 5000000000ull + i;
  record.ImgFilePath = Varied(i + 3, L'g');
  record.StartTime = static_cast<uint32_t>(i);
  record.SustainedTime = -static_cast<int32_t>(i);
  record.MaxDownloadSpeed = 1.5f;
  record.MinDownloadSpeed = 0.25f;
}

void Fill(DownloadFileInfo &record, size_t i) {
  record.Key = KeyOf(i);
  record.Url = Varied(i, L'u');
  record.ImgUrl = Varied(i + 1, L'i');
  record.FilePath = Varied(i + 2, L'p');
  record.Crc32 = Number(L"", i);
  record.FileSize = 5000000000ull + i;
  record.DownloadedTime = static_cast<uint32_t>(i) + 7;
}

bool Matches(const DownloadFileInfo &record, size_t i) {
  return LaidOutAsVisualCpp(record.Key, KeyOf(i)) && LaidOutAsVisualCpp(record.Url, Varied(i, L'u')) &&
         LaidOutAsVisualCpp(record.ImgUrl, Varied(i + 1, L'i')) &&
         LaidOutAsVisualCpp(record.FilePath, Varied(i + 2, L'p')) &&
         LaidOutAsVisualCpp(record.Crc32, Number(L"", i)) && LaidOutAsVisualCpp(record.HostString, L"") &&
         record.FileSize == 5000000000ull + i && record.HostObject == nullptr;
}

bool Matches(const DownloadRecord &record, size_t i) {
  return Matches(record.FileInfo, i) && record.FileInfo.DownloadedTime == 0 &&
         LaidOutAsVisualCpp(record.ImgFilePath, Varied(i + 3, L'g')) && record.StartTime == i &&
         record.SustainedTime == -static_cast<int32_t>(i) && record.MaxDownloadSpeed == 1.5f &&
         record.MinDownloadSpeed == 0.25f && record.HostWord0 == 10 && record.HostWord1 == -1;
}

bool HistoryMatches(const DownloadFileInfo &record, size_t i) {
  return Matches(record, i) && record.DownloadedTime == i + 7;
}

/* The loaded list's array: a process heap block, over-aligned past 4096 bytes. */
template <class List>
bool ArrayLaidOutAsVisualCpp(List &list) {
  const uintptr_t address = reinterpret_cast<uintptr_t>(list.data());
  const size_t bytes = list.capacity() * sizeof(void *);
  if (bytes < 4096) return HeapSize(GetProcessHeap(), 0, list.data()) != static_cast<size_t>(-1);
  const uintptr_t heap_block = reinterpret_cast<const uintptr_t *>(address)[-1];
  return address % 32 == 0 && address - heap_block >= 4 && address - heap_block <= 35 &&
         HeapSize(GetProcessHeap(), 0, reinterpret_cast<void *>(heap_block)) >= bytes + 35;
}

/*
 * Loads the list saved from records 0 to kManyRecords - 1 and checks it,
 * does with it what a host does before it releases it, and releases it: the
 * host's objects are destroyed, once each, and the heap is valid and as busy
 * as before the load.
 */
template <class List, class Record>
void LoadChangeRelease(List *(*load)(const KivWChar *), void (*release)(List *),
                       bool (*matches)(const Record &, size_t), DownloadFileInfo &(*file_of)(Record &)) {
  /* A first load and release, for whatever the system keeps after one. */
  release(load(kPath));
  const size_t busy = HostHeapBusyBytes();
  List *loaded = load(kPath);
  HOST_CHECK(loaded != nullptr);
  if (loaded == nullptr) return;
  List &list = *loaded;
  HOST_CHECK(list.size() == kManyRecords);
  HOST_CHECK(ArrayLaidOutAsVisualCpp(list));
  int matching = 0;
  for (size_t i = 0; i < list.size(); ++i) matching += matches(*list[i], i) ? 1 : 0;
  HOST_CHECK(matching == static_cast<int>(kManyRecords));

  /* Longer texts: from the inline buffer to the heap, and past 4096 bytes. */
  file_of(*list[0]).Url = L"a text longer than the inline buffer";
  file_of(*list[1]).Crc32 = std::wstring(2500, L'c');
  /* Shorter ones: the library's blocks go back to the heap as the host's
   * std::wstring frees them, the long one over-aligned. */
  std::wstring &long_text = file_of(*list[5]).Url;
  long_text = L"short";
  long_text.shrink_to_fit();
  std::wstring &heap_text = file_of(*list[9]).FilePath;
  heap_text.clear();
  heap_text.shrink_to_fit();
  file_of(*list[2]).HostString = L"the host's own text";

  /* Host objects on loaded records, and a record of the host's own. */
  g_destroyed = 0;
  file_of(*list[0]).HostObject = new CountedObject();
  file_of(*list[kManyRecords - 1]).HostObject = new CountedObject();
  Record *own = new Record();
  file_of(*own).Key = L"own";
  file_of(*own).Url = std::wstring(kLongText, L'o');
  file_of(*own).HostObject = new CountedObject();
  /* The full array grows: the host frees the library's block. */
  list.push_back(own);
  list.push_back(nullptr);

  /* A record taken out and deleted by the host. */
  Record *taken = list[6];
  list[6] = nullptr;
  delete taken;
  /* The array shrinks to fit: the library frees the host's block. */
  list.shrink_to_fit();
  HOST_CHECK(HeapIsValid());

  release(loaded);
  HOST_CHECK(g_destroyed == 3);
  HOST_CHECK(HeapIsValid());
  HOST_CHECK(HostHeapBusyBytes() == busy); /* nothing of the list left behind */
}

DownloadFileInfo &FileOfDownload(DownloadRecord &record) { return record.FileInfo; }
DownloadFileInfo &FileOfHistory(DownloadFileInfo &record) { return record; }

void DownloadList() {
  /* The host's own list, 1100 records: its array crosses 4096 bytes. */
  DownloadRecordList mine;
  for (size_t i = 0; i < kManyRecords; ++i) {
    mine.push_back(new DownloadRecord());
    Fill(*mine.back(), i);
  }
  mine.push_back(nullptr);
  HOST_CHECK(KivUtilsSaveDownloadList(&mine, kPath) == 1);
  HOST_CHECK(KivUtilsGetDownloadCount(kPath) == static_cast<int>(kManyRecords));

  LoadChangeRelease(KivUtilsLoadDownloadList, KivUtilsReleseDownloadList, Matches, FileOfDownload);

  /* Remove: the accented key, one other, and one that is not stored. */
  DownloadRecordList gone;
  gone.push_back(mine[3]);
  gone.push_back(mine[4]);
  DownloadRecord missing;
  missing.FileInfo.Key = L"missing";
  gone.push_back(&missing);
  HOST_CHECK(KivUtilsRemoveDownloadList(&gone, kPath) == 1);
  HOST_CHECK(KivUtilsGetDownloadCount(kPath) == static_cast<int>(kManyRecords) - 2);
  DownloadRecordList *rest = KivUtilsLoadDownloadList(kPath);
  HOST_CHECK(rest != nullptr && rest->size() == kManyRecords - 2 && (*rest)[3]->FileInfo.Key == KeyOf(5));
  KivUtilsReleseDownloadList(rest);
  KivUtilsReleseDownloadList(nullptr);

  for (DownloadRecord *record : mine) delete record;
  HOST_CHECK(HeapIsValid());
}

void HistoryList() {
  DownloadFileInfoList mine;
  for (size_t i = 0; i < kManyRecords; ++i) {
    mine.push_back(new DownloadFileInfo());
    Fill(*mine.back(), i);
  }
  HOST_CHECK(KivUtilsSaveGameHistoryList(&mine, kPath) == 1);
  HOST_CHECK(KivUtilsGetHistoryCount(kPath) == static_cast<int>(kManyRecords));
  /* The download list in the same file is as the remove above left it. */
  HOST_CHECK(KivUtilsGetDownloadCount(kPath) == static_cast<int>(kManyRecords) - 2);

  LoadChangeRelease(KivUtilsLoadGameHistoryList, KivUtilsReleseDownloadHistoryList, HistoryMatches, FileOfHistory);

  DownloadFileInfoList gone;
  gone.push_back(mine[3]);
  HOST_CHECK(KivUtilsRemoveGameHistoryList(&gone, kPath) == 1);
  HOST_CHECK(KivUtilsGetHistoryCount(kPath) == static_cast<int>(kManyRecords) - 1);
  KivUtilsReleseDownloadHistoryList(nullptr);

  for (DownloadFileInfo *record : mine) delete record;
  HOST_CHECK(HeapIsValid());
}

/* A record the host owns deletes its object through the same destructor. */
void HostOwnedRecord() {
  g_destroyed = 0;
  DownloadRecord *record = new DownloadRecord();
  record->FileInfo.HostObject = new CountedObject();
  delete record;
  HOST_CHECK(g_destroyed == 1);
}

}  // namespace

int HostMain(void) {
  DeleteFileW(kPath);
  DownloadList();
  HistoryList();
  HostOwnedRecord();
  DeleteFileW(kPath);
  return 0;
}
