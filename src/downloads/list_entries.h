// The list code's own records: what a list file stores of each item, apart
// from the layout of the host's records (which the boundary turns into
// these and back).
#ifndef KIV_DOWNLOADS_LIST_ENTRIES_H
#define KIV_DOWNLOADS_LIST_ENTRIES_H

#include <cfloat>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/wide.h"

namespace kiv::downloads {

// A downloaded file: an item of the history list, and part of every item of
// the download list. Members bear the names of the host's DownloadFileInfo.
struct FileEntry {
  WString Key;
  std::uint64_t FileSize = 0;
  WString FilePath;
  WString Crc32;
  WString ImgUrl;
  WString Url;
  std::uint32_t DownloadedTime = 0;
};

// An item of the download list: the stored members of a DownloadRecord.
struct DownloadEntry {
  FileEntry FileInfo;
  WString ImgFilePath;
  float MaxDownloadSpeed = 0.0f;
  float MinDownloadSpeed = FLT_MAX;  // the largest float, as a new record has it
  std::int32_t SustainedTime = 0;
  std::uint32_t StartTime = 0;
};

// A host's list as save and remove read it: a slot per pointer, in list
// order, empty where the host's list holds a null pointer.
template <typename Entry>
using EntrySlots = std::vector<std::optional<Entry>>;

}  // namespace kiv::downloads

#endif
