// Appends to one file take turns, across threads and processes. Windows
// appends through a handle opened for appending atomically, in the kernel;
// Wine emulates such a handle by finding the end of the file and writing
// there, so that appends made at the same moment overwrite each other and
// whole lines of a shared log are lost or torn. The turn is a named mutex
// of the file: its name is a hash of the file's full path, upper-cased
// (mutex names cannot hold '\'), in the session's namespace.
#ifndef KIV_PLATFORM_APPEND_TURN_WIN32_H
#define KIV_PLATFORM_APPEND_TURN_WIN32_H

#include <string>

#include "platform/wide.h"

namespace kiv::platform {

// The mutex name of the file `path`; empty when its full path cannot be had.
std::wstring AppendTurnName(const WChar* path);

class AppendTurn {
 public:
  // Waits for the file's turn, at most a few seconds: a writer that holds
  // it longer (a process stopped in a debugger) delays the others, but
  // never stops them. Without a mutex (no name, none made) the append goes
  // ahead unguarded.
  explicit AppendTurn(const WChar* path);
  ~AppendTurn();
  AppendTurn(const AppendTurn&) = delete;
  AppendTurn& operator=(const AppendTurn&) = delete;

 private:
  void* mutex_ = nullptr;
  bool held_ = false;
};

}  // namespace kiv::platform

#endif
