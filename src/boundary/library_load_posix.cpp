// What the Windows entry function does at process attach, run by the dynamic
// loader when the shared object is loaded.
#include "boundary/module_directory.h"
#include "platform/platform.h"

namespace {

__attribute__((constructor)) void OnLibraryLoad() {
  try {
    kiv::boundary::StoreModuleDirectory(kiv::platform::ModuleFileName());
  } catch (...) {
  }
}

}  // namespace
