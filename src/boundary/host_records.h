// The host's list records and the list code's own entries. The host's
// records have the host's layout: on Windows Visual C++'s, through the
// header's types for other compilers (the library is one); on Linux the
// compiler's own. Only this layer reads, makes or frees them, so the list
// code is the same on every build.
#ifndef KIV_BOUNDARY_HOST_RECORDS_H
#define KIV_BOUNDARY_HOST_RECORDS_H

#include <vector>

#include "KivUtils.h"
#include "downloads/list_entries.h"

namespace kiv::boundary {

// The records of a host's list, with an empty slot for each null pointer.
downloads::EntrySlots<downloads::DownloadEntry> EntriesOf(const DownloadRecordList& list);
downloads::EntrySlots<downloads::FileEntry> EntriesOf(const DownloadFileInfoList& list);

// A new list for the host, as the host's own allocator and operator new
// would have made it: a record with its creation values for each entry,
// whose strings the entry gives up as it goes.
DownloadRecordList* NewHostList(std::vector<downloads::DownloadEntry>&& entries);
DownloadFileInfoList* NewHostList(std::vector<downloads::FileEntry>&& entries);

// Frees a list from NewHostList and whatever it holds now: the host may
// have changed its strings, attached host objects or added records of its
// own. Null does nothing.
void ReleaseHostList(DownloadRecordList* list) noexcept;
void ReleaseHostList(DownloadFileInfoList* list) noexcept;

}  // namespace kiv::boundary

#endif
