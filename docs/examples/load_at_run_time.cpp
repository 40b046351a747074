// Loading the library at run time (Windows): LoadLibraryW, then
// GetProcAddress with the undecorated names, each pointer declared __cdecl.
// This program does not link the import library.
#include <windows.h>

#include <cstdio>

#include "KivUtils.h"
#include "example_support.h"

typedef KivWChar*(__cdecl* GetBufferMD5Function)(const void* data, uint32_t length, KivWChar* output);

// GetProcAddress's result, as the function type it really is.
template <typename Function>
Function Export(HMODULE library, const char* name) {
  return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(library, name)));
}

int main() {
  HMODULE library = LoadLibraryW(L"KivUtils.dll");
  example::Check(library != nullptr, "LoadLibraryW");

  auto getBufferMD5 = Export<GetBufferMD5Function>(library, "GetBufferMD5");
  example::Check(getBufferMD5 != nullptr, "GetProcAddress");
  KivWChar md5[33];
  getBufferMD5("hello", 5, md5);
  std::printf("GetBufferMD5: %s\n", example::Utf8(md5).c_str());
  example::Check(example::Utf8(md5) == "5d41402abc4b2a76b9719d911017c592", "GetBufferMD5");

  // Two names, one entry point each.
  example::Check(GetProcAddress(library, "CloseSafetyLibrary") == GetProcAddress(library, "CloseKivEncodeFile") &&
                     GetProcAddress(library, "GetPhoneName") == GetProcAddress(library, "Base64Decode"),
                 "shared entry points");

  // Free what the library gave out first, then the library.
  FreeLibrary(library);
  return 0;
}
