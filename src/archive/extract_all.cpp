#include "archive/extract_all.h"

#include "archive/archive_reader.h"
#include "archive/directory_chain.h"
#include "archive/item_name.h"
#include "platform/platform.h"

namespace kiv::archive {

namespace {

// Files that replace one, written, then flushed together before they are
// renamed: 2,000 small files took 20 s flushed one by one, 3.2 s in groups
// of 64 and 1.6 s in groups of 256 (bench/unzip_all's archive, a loaded
// virtual disk). Each file waiting holds a descriptor (a handle on Windows).
constexpr std::size_t kFilesPerFlush = 256;

// `checked` holds the folders of the last item found free of links: items
// come folder by folder, and those need no second look.
ArchiveResult ExtractOne(ArchiveReader& reader, const WString& destination, const WString& qualified, WString& checked,
                         std::int32_t index, ArchiveItem& item, const TargetFilter& extract) {
  ArchiveResult result = ReadArchiveItemInfo(&reader, index, &item);
  if (result != ArchiveResult::ArchiveOk) return result;
  const std::optional<WString> target = ItemTarget(destination, item);
  if (!target) return ArchiveResult::ArchiveFileUnavailable;
  const WStringView name(item.name);
  const bool folder = (item.attributes & platform::kAttributeDirectory) != 0;
  std::size_t split = name.size();
  while (!folder && split > 0 && !IsPathSeparator(name[split - 1])) --split;
  const WStringView folders = name.substr(0, split);
  if (folders != WStringView(checked)) {
    if (LeadsThroughLink(qualified, name, folder)) return ArchiveResult::ArchiveFileUnavailable;
    checked.assign(folders);
  }
  if (extract && !extract(item, *target)) return ArchiveResult::ArchiveOk;
  return ExtractArchiveItem(&reader, index, target->c_str());
}

}  // namespace

std::optional<WString> ItemTarget(const WString& destination, const ArchiveItem& item) {
  const WStringView name(item.name);
  if (IsRefusedItemName(name)) return std::nullopt;
  if (!(item.attributes & platform::kAttributeDirectory) && !HasFileName(name)) return std::nullopt;
  WString target = destination;
  target.push_back('\\');
  target.append(name);
  if (target.size() >= kPathCapacity) return std::nullopt;
  return target;
}

ExtractionOutcome ExtractAllItems(const WChar* destination, const WChar* archive_path, const ItemObserver& observer,
                                  const TargetFilter& extract) {
  ExtractionOutcome outcome;
  if (IsNullOrEmpty(destination) || IsNullOrEmpty(archive_path)) return outcome;
  std::unique_ptr<ArchiveReader> reader = OpenArchiveReader(archive_path);
  if (!reader) return outcome;
  ArchiveItem item{};
  if (ReadArchiveItemInfo(reader.get(), -1, &item) != ArchiveResult::ArchiveOk) return outcome;
  outcome.opened = true;
  outcome.item_count = item.index;
  const WString destination_text(destination);
  // The space is that of the destination as the items' targets resolve it.
  const WString where = IsAbsolutePath(destination) ? destination_text : reader->root_directory() + destination_text;
  const std::uint64_t declared = reader->DeclaredSize();
  const std::optional<std::uint64_t> available =
      declared > 0 ? platform::FreeSpaceAt(where.c_str()) : std::optional<std::uint64_t>();
  if (available && declared > *available) {
    outcome.no_room = SpaceShortfall{declared, *available};
    return outcome;
  }
  reader->set_files_per_flush(kFilesPerFlush);
  reader->set_destination_held_nothing(platform::HoldsNothing(where.c_str()));
  WString checked;
  for (std::int32_t index = 0; index < outcome.item_count; ++index) {
    item = ArchiveItem{};
    const ArchiveResult result = ExtractOne(*reader, destination_text, where, checked, index, item, extract);
    if (observer) observer(item, result);
    if (result != ArchiveResult::ArchiveOk) {
      outcome.ended_by = result;
      break;
    }
    ++outcome.extracted;
  }
  if (!reader->PlaceWrittenFiles() && outcome.ended_by == ArchiveResult::ArchiveOk) {
    outcome.ended_by = ArchiveResult::ArchiveWriteError;
  }
  CloseArchiveReader(std::move(reader));
  return outcome;
}

}  // namespace kiv::archive
