// What OutputFile does the same way on every system, over each system's
// times, flush, rename and removal.
#include "platform/platform.h"

namespace kiv::platform {

bool OutputFile::Commit(const FileTimes& times) {
  if (!pending_) return false;
  Finish(times);
  if (!Flush()) {
    Discard();
    return false;
  }
  switch (PlaceIfNew()) {
    case Placing::kPlaced:
      break;
    case Placing::kReplaces:
      // Again: taking the old file's permissions changed the file.
      if (!Flush()) {
        Discard();
        return false;
      }
      if (!Place()) return false;
      break;
    case Placing::kRefused:
    case Placing::kFailed:
      return false;
  }
  SyncFoldersOf({path_});
  return true;
}

void OutputFile::Finish(const FileTimes& times) {
  if (!pending_) return;
  // A time the system does not take leaves the time of writing: no reason
  // to give up the data.
  SetTimes(times);
}

std::size_t OutputFile::FlushAll(std::vector<OutputFile>& files) {
  if (files.size() > 1) {
    if (const std::optional<bool> flushed = FlushTogether(files)) return *flushed ? files.size() : 0;
  }
  std::size_t flushed = 0;
  while (flushed < files.size() && files[flushed].Flush()) ++flushed;
  return flushed;
}

bool OutputFile::Place() {
  if (!pending_) return false;
  if (!replaces_) {
    // Only PlaceIfNew may put a file where nothing was looked at.
    Discard();
    return false;
  }
  if (handle_.Close() && PutInPlace(temporary_, path_)) {
    pending_ = false;
    return true;
  }
  Discard();
  return false;
}

void OutputFile::Discard() {
  if (!pending_) return;
  pending_ = false;
  handle_.Close();
  Remove(temporary_);
}

}  // namespace kiv::platform
