// The download list and the download history list: one document procedure
// for both, driven by each family's list element and attribute table.
#ifndef KIV_DOWNLOADS_LIST_FILES_H
#define KIV_DOWNLOADS_LIST_FILES_H

#include <cstdint>

#include "KivUtils.h"
#include "platform/wide.h"

namespace kiv::downloads {

// Save: true when the file was written (or the list holds no pointers, when
// nothing is touched). False for a null path, a file that exists but cannot
// be read or holds no element, a key that cannot be an element name, or a
// failed write; the file is then as it was.
bool SaveDownloadRecords(const DownloadRecordList& list, const WChar* path);
bool SaveHistoryRecords(const DownloadFileInfoList& list, const WChar* path);

// Remove: as save for results and file effects.
bool RemoveDownloadRecords(const DownloadRecordList& list, const WChar* path);
bool RemoveHistoryRecords(const DownloadFileInfoList& list, const WChar* path);

// Load: a new list for the matching release function, or null for a null
// path, a file that exists but cannot be read, or a document without any
// element.
DownloadRecordList* LoadDownloadRecords(const WChar* path);
DownloadFileInfoList* LoadHistoryRecords(const WChar* path);

// The stored "Count"; 0 when there is no document to read it from.
std::int32_t StoredDownloadCount(const WChar* path);
std::int32_t StoredHistoryCount(const WChar* path);

// Frees a loaded list and every record in it; null does nothing.
void ReleaseDownloadRecords(DownloadRecordList* list) noexcept;
void ReleaseHistoryRecords(DownloadFileInfoList* list) noexcept;

}  // namespace kiv::downloads

#endif
