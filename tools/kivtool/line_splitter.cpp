#include "line_splitter.h"

#include <algorithm>

namespace kiv::tool {

namespace {

constexpr std::size_t kPiece = 1 << 16;

}  // namespace

bool LineSplitter::Next(const Source& read, std::string_view& line) {
  for (;;) {
    // Only the bytes not searched yet: a long line arrives in many pieces.
    const std::size_t from = std::max(start_, unsearched_);
    const std::size_t end = buffer_.find('\n', from);
    unsearched_ = end == std::string::npos ? buffer_.size() : end + 1;
    searched_ += unsearched_ - from;
    if (end != std::string::npos || (ended_ && start_ < buffer_.size())) {
      const std::size_t stop = end == std::string::npos ? buffer_.size() : end;
      line = std::string_view(buffer_).substr(start_, stop - start_);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      start_ = end == std::string::npos ? buffer_.size() : end + 1;
      ++number_;
      return true;
    }
    if (ended_) return false;
    // Keep the unfinished line and read more after it.
    buffer_.erase(0, start_);
    unsearched_ -= start_;
    start_ = 0;
    const std::size_t kept = buffer_.size();
    buffer_.resize(kept + kPiece);
    const std::size_t got = read(buffer_.data() + kept, kPiece);
    buffer_.resize(kept + got);
    ended_ = got == 0;
  }
}

}  // namespace kiv::tool
