/*
 * What a freestanding test host needs on clang's Visual C++ target: the few
 * KERNEL32 functions it calls, the memory functions the compiler may emit
 * calls to, a check that reports on standard output, and the entry point.
 * A host defines `int HostMain(void)`, returning the number of failed checks.
 */
#ifndef KIV_MSVC_HOST_SUPPORT_H
#define KIV_MSVC_HOST_SUPPORT_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

__declspec(dllimport) void *__stdcall GetStdHandle(unsigned long which);
__declspec(dllimport) int __stdcall WriteFile(void *file, const void *data, unsigned long size,
                                              unsigned long *written, void *overlapped);
__declspec(dllimport) __declspec(noreturn) void __stdcall ExitProcess(unsigned code);
__declspec(dllimport) void *__stdcall GetProcessHeap(void);
__declspec(dllimport) void *__stdcall HeapAlloc(void *heap, unsigned long flags, size_t bytes);
__declspec(dllimport) int __stdcall HeapFree(void *heap, unsigned long flags, void *block);
__declspec(dllimport) int __stdcall HeapValidate(void *heap, unsigned long flags, const void *block);

int HostMain(void);

static int kiv_host_failures;

static inline void HostPrint(const char *text) {
  unsigned long length = 0, written = 0;
  while (text[length] != 0) ++length;
  WriteFile(GetStdHandle((unsigned long)-11), text, length, &written, 0);
}

static inline void HostCheck(int condition, const char *what) {
  if (!condition) {
    ++kiv_host_failures;
    HostPrint("FAILED: ");
    HostPrint(what);
    HostPrint("\n");
  }
}

#define HOST_CHECK(condition) HostCheck((condition) ? 1 : 0, #condition)

/* Each host is a single translation unit that includes this header once. */
void *memset(void *target, int value, size_t count) {
  unsigned char *bytes = (unsigned char *)target;
  while (count--) *bytes++ = (unsigned char)value;
  return target;
}

void *memcpy(void *target, const void *source, size_t count) {
  unsigned char *to = (unsigned char *)target;
  const unsigned char *from = (const unsigned char *)source;
  while (count--) *to++ = *from++;
  return target;
}

int memcmp(const void *a, const void *b, size_t count) {
  const unsigned char *x = (const unsigned char *)a, *y = (const unsigned char *)b;
  for (; count--; ++x, ++y) {
    if (*x != *y) return *x < *y ? -1 : 1;
  }
  return 0;
}

void KivHostMain(void) {
  const int failures = HostMain() + kiv_host_failures;
  HostPrint(failures == 0 ? "all checks passed\n" : "some checks failed\n");
  ExitProcess(failures == 0 ? 0u : 1u);
}

#ifdef __cplusplus
}
#endif

#endif
