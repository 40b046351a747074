// Extraction of a whole archive into a destination directory, item by item
// in the archive's order, ending at the first item that fails.
#ifndef KIV_ARCHIVE_EXTRACT_ALL_H
#define KIV_ARCHIVE_EXTRACT_ALL_H

#include <cstdint>
#include <functional>
#include <optional>

#include "archive/archive_item.h"
#include "platform/wide.h"

namespace kiv::archive {

// Set when the items' declared sizes exceed the free space of the
// destination's volume: the run was refused before anything was written.
struct SpaceShortfall {
  std::uint64_t declared;   // the sum of the items' uncompressed sizes
  std::uint64_t available;  // what the volume had free for this user
};

struct ExtractionOutcome {
  bool opened = false;  // the archive opened and its items were counted
  std::int32_t item_count = 0;
  std::int32_t extracted = 0;                         // items extracted before the run ended
  ArchiveResult ended_by = ArchiveResult::ArchiveOk;  // what stopped it early, if anything
  std::optional<SpaceShortfall> no_room;

  // Every item was extracted.
  bool complete() const { return opened && !no_room && ended_by == ArchiveResult::ArchiveOk; }
};

// Called after each item with the record (its name may be empty when the
// record itself could not be read) and that item's result.
using ItemObserver = std::function<void(const ArchiveItem& item, ArchiveResult result)>;

// Asked before an item is extracted, with its target: false leaves it as it
// is on disk, and the item counts as done (for tools that keep existing files).
using TargetFilter = std::function<bool(const ArchiveItem& item, const WString& target)>;

// The target of an item is destination + '\' + sanitised name. Names that
// could reach outside the destination (see IsRefusedItemName and
// LeadsThroughLink) and targets that would not fit 260 units end the run as
// items that cannot be created.
// An archive whose declared sizes do not fit the destination's free space is
// refused before anything is written; a write that fails (a full disk) ends
// the run at its item, whose file is removed.
ExtractionOutcome ExtractAllItems(const WChar* destination, const WChar* archive_path,
                                  const ItemObserver& observer = nullptr, const TargetFilter& extract = nullptr);

}  // namespace kiv::archive

#endif
