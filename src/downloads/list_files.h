// The download list and the download history list: one document procedure
// for both, driven by each family's list element and attribute table.
#ifndef KIV_DOWNLOADS_LIST_FILES_H
#define KIV_DOWNLOADS_LIST_FILES_H

#include <cstdint>
#include <optional>
#include <vector>

#include "downloads/list_entries.h"
#include "platform/wide.h"

namespace kiv::downloads {

// Save: true when the file was written (or the list has no slots, when
// nothing is touched). False for a null path, a file that exists but cannot
// be read or holds no element, a key that cannot be an element name, or a
// failed write; the file is then as it was.
bool SaveDownloadEntries(EntrySlots<DownloadEntry> list, const WChar* path);
bool SaveHistoryEntries(EntrySlots<FileEntry> list, const WChar* path);

// Remove: as save for results and file effects.
bool RemoveDownloadEntries(EntrySlots<DownloadEntry> list, const WChar* path);
bool RemoveHistoryEntries(EntrySlots<FileEntry> list, const WChar* path);

// Load: every item in file order (none for a missing, empty or unparsable
// file); nothing for a null path, a file that exists but cannot be read, or
// a document without any element.
std::optional<std::vector<DownloadEntry>> LoadDownloadEntries(const WChar* path);
std::optional<std::vector<FileEntry>> LoadHistoryEntries(const WChar* path);

// The stored "Count"; 0 when there is no document to read it from.
std::int32_t StoredDownloadCount(const WChar* path);
std::int32_t StoredHistoryCount(const WChar* path);

}  // namespace kiv::downloads

#endif
