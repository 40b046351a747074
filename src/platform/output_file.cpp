// What OutputFile does the same way on every system, over each system's
// times, rename and removal.
#include "platform/platform.h"

namespace kiv::platform {

bool OutputFile::Commit(const FileTimes& times) {
  if (!pending_) return false;
  // A time the system does not take leaves the time of writing: no reason
  // to give up the data.
  SetTimes(times);
  if (handle_.Close() && (temporary_.empty() || PutInPlace(temporary_, path_))) {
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
  Remove(temporary_.empty() ? path_ : temporary_);
}

}  // namespace kiv::platform
