// Every export runs its body through Guarded so that no exception crosses
// the C boundary: any exception becomes the export's failure result.
#ifndef KIV_BOUNDARY_EXPORT_GUARD_H
#define KIV_BOUNDARY_EXPORT_GUARD_H

#include <utility>

namespace kiv::boundary {

template <typename Result, typename Body>
Result Guarded(Result failure, Body&& body) noexcept {
  try {
    return std::forward<Body>(body)();
  } catch (...) {
    return failure;
  }
}

template <typename Body>
void Guarded(Body&& body) noexcept {
  try {
    std::forward<Body>(body)();
  } catch (...) {
  }
}

}  // namespace kiv::boundary

#endif
