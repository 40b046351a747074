/*
 * A minimal host: loads KivUtils.dll through its import library, as the
 * desktop program does, and prints what the library gives it.
 *
 *   sample_host.exe [FILE]    digests FILE (by default the host itself)
 */
#include <stdio.h>
#include <windows.h>

#include "KivUtils.h"

int wmain(int argc, wchar_t** argv) {
  wchar_t self[MAX_PATH];
  const wchar_t* file = argc > 1 ? argv[1] : self;
  wchar_t library[MAX_PATH] = L"";
  wchar_t digest[33];
  wchar_t random[9];
  HMODULE module = GetModuleHandleW(L"KivUtils.dll");
  wchar_t* slash;

  GetModuleFileNameW(NULL, self, MAX_PATH);
  if (module != NULL) GetModuleFileNameW(module, library, MAX_PATH);
  slash = wcsrchr(library, L'\\');
  if (slash != NULL) *slash = 0;

  wprintf(L"library directory : %ls\n", library);
  wprintf(L"file              : %ls\n", file);
  wprintf(L"MD5               : %ls\n", GetFileMD5(file, digest));
  wprintf(L"CRC-32            : %08x\n", (unsigned)CalcFileCrc(file));
  wprintf(L"size              : %d bytes\n", CalcFileSize(file));
  if (GetRandString(random, 8)) wprintf(L"random string     : %ls\n", random);
  return 0;
}
