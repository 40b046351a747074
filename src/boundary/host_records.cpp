/*
 * Copies between the host's records and the list code's entries, member by member, using
 * compile-time tables of member-pointer pairs. ToEntry and ToHost walk the same table in opposite
 * directions. A DownloadRecord's nested FileInfo goes through the file table after the record's
 * own members. Lists for the host are built in storage from the list's own allocator and freed the
 * same way, with each record deleted first.
 */
#include "boundary/host_records.h"

#include <memory>
#include <new>
#include <tuple>
#include <type_traits>
#include <utility>

namespace kiv::boundary {

namespace {

using downloads::DownloadEntry;
using downloads::EntrySlots;
using downloads::FileEntry;

// A stored member: where it lies in the host's record and in the entry.
template <typename Host, typename Entry, typename HostValue, typename EntryValue>
struct Member {
  // Where the member lies in the host record; entry names its partner, and both directions copy
  // through the same pair.
  HostValue Host::*host;
  EntryValue Entry::*entry;
};

template <typename Host, typename Entry, typename HostValue, typename EntryValue>
constexpr Member<Host, Entry, HostValue, EntryValue> Stored(HostValue Host::*host, EntryValue Entry::*entry) {
  return {host, entry};
}

// The members a list file stores. DownloadRecord's FileInfo crosses as a
// DownloadFileInfo.
constexpr auto kFileMembers = std::make_tuple(
    Stored(&DownloadFileInfo::Key, &FileEntry::Key), Stored(&DownloadFileInfo::FileSize, &FileEntry::FileSize),
    Stored(&DownloadFileInfo::FilePath, &FileEntry::FilePath), Stored(&DownloadFileInfo::Crc32, &FileEntry::Crc32),
    Stored(&DownloadFileInfo::ImgUrl, &FileEntry::ImgUrl), Stored(&DownloadFileInfo::Url, &FileEntry::Url),
    Stored(&DownloadFileInfo::DownloadedTime, &FileEntry::DownloadedTime));

// The record's own members; FileInfo is not listed here but copied separately through
// kFileMembers.
constexpr auto kDownloadMembers =
    std::make_tuple(Stored(&DownloadRecord::ImgFilePath, &DownloadEntry::ImgFilePath),
                    Stored(&DownloadRecord::MaxDownloadSpeed, &DownloadEntry::MaxDownloadSpeed),
                    Stored(&DownloadRecord::MinDownloadSpeed, &DownloadEntry::MinDownloadSpeed),
                    Stored(&DownloadRecord::SustainedTime, &DownloadEntry::SustainedTime),
                    Stored(&DownloadRecord::StartTime, &DownloadEntry::StartTime));

// Texts cross unit by unit (the two sides' string types differ on Windows),
// numbers as they are.
template <typename From, typename To>
void CopyValue(const From& from, To& to) {
  if constexpr (std::is_arithmetic_v<From>) {
    // Arithmetic members are assigned directly; every other member type must offer data(), size()
    // and assign(pointer, count).
    to = from;
  } else {
    to.assign(from.data(), from.size());
  }
}

template <typename Host, typename Entry, typename Members>
void ToEntry(const Host& host, Entry& entry, const Members& members) {
  // A fold over the tuple: one CopyValue per stored member, in table order.
  std::apply([&](const auto&... member) { (CopyValue(host.*member.host, entry.*member.entry), ...); }, members);
}

template <typename Host, typename Entry, typename Members>
void ToHost(const Entry& entry, Host& host, const Members& members) {
  std::apply([&](const auto&... member) { (CopyValue(entry.*member.entry, host.*member.host), ...); }, members);
}

void ToEntry(const DownloadFileInfo& host, FileEntry& entry) { ToEntry(host, entry, kFileMembers); }
void ToEntry(const DownloadRecord& host, DownloadEntry& entry) {
  ToEntry(host, entry, kDownloadMembers);
  // The nested file record goes last, through the file table.
  ToEntry(host.FileInfo, entry.FileInfo);
}
void ToHost(const FileEntry& entry, DownloadFileInfo& host) { ToHost(entry, host, kFileMembers); }
void ToHost(const DownloadEntry& entry, DownloadRecord& host) {
  ToHost(entry, host, kDownloadMembers);
  ToHost(entry.FileInfo, host.FileInfo);
}

template <typename Entry, typename List>
EntrySlots<Entry> Entries(const List& list) {
  // One slot per host pointer, so slot positions match the host list; a null pointer leaves its
  // slot empty.
  EntrySlots<Entry> slots(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i] != nullptr) ToEntry(*list[i], slots[i].emplace());
  }
  return slots;
}

// The list object itself comes from its array's allocator: the process heap
// on Windows, operator new on Linux, as the host's own `new` would take it.
template <typename List>
using ListObjectAllocator = typename std::allocator_traits<typename List::allocator_type>::template rebind_alloc<List>;

template <typename List>
void Release(List* list) noexcept {
  if (list == nullptr) return;
  // Records are deleted first, while the list still holds their pointers; a null slot's delete
  // does nothing.
  for (auto* record : *list) delete record;
  // Destroys the list, then returns its storage to the allocator NewList took it from, pairing the
  // placement new there.
  list->~List();
  ListObjectAllocator<List>().deallocate(list, 1);
}

template <typename List>
struct Releaser {
  void operator()(List* list) const noexcept { Release(list); }
};

template <typename List, typename Entry>
List* NewList(std::vector<Entry>&& entries) {
  // If anything below throws, the Releaser frees the list and every record pushed so far.
  std::unique_ptr<List, Releaser<List>> list(new (ListObjectAllocator<List>().allocate(1)) List());
  list->reserve(entries.size());
  for (Entry& entry : entries) {
    // Each entry's texts go as soon as the host's record has its copies.
    const Entry taken = std::move(entry);
    // The slot comes before the record: a failed push_back leaks no record, and a failed new
    // leaves only a null slot, which Release passes over.
    list->push_back(nullptr);
    list->back() = new std::remove_pointer_t<typename List::value_type>();
    // The record already belongs to the list, so a throw from ToHost still frees it.
    ToHost(taken, *list->back());
  }
  // Ownership passes to the caller, who frees the list with ReleaseHostList.
  return list.release();
}

}  // namespace

// These wrappers fix the template arguments for each host list type.
EntrySlots<DownloadEntry> EntriesOf(const DownloadRecordList& list) { return Entries<DownloadEntry>(list); }
EntrySlots<FileEntry> EntriesOf(const DownloadFileInfoList& list) { return Entries<FileEntry>(list); }

DownloadRecordList* NewHostList(std::vector<DownloadEntry>&& entries) {
  return NewList<DownloadRecordList>(std::move(entries));
}
DownloadFileInfoList* NewHostList(std::vector<FileEntry>&& entries) {
  return NewList<DownloadFileInfoList>(std::move(entries));
}

void ReleaseHostList(DownloadRecordList* list) noexcept { Release(list); }
void ReleaseHostList(DownloadFileInfoList* list) noexcept { Release(list); }

}  // namespace kiv::boundary
