// The Windows entry function.
#include <windows.h>

#include "boundary/module_directory.h"
#include "platform/platform.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID /*reserved*/) {
  if (reason != DLL_PROCESS_ATTACH) return TRUE;
  // Nothing here may fail the load: an unknown name leaves the directory empty.
  try {
    kiv::boundary::StoreModuleDirectory(kiv::platform::ModuleFileName());
  } catch (...) {
  }
  DisableThreadLibraryCalls(module);
  return TRUE;
}
