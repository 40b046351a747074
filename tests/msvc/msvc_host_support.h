/*
 * What a freestanding test host needs on clang's Visual C++ target: the few
 * KERNEL32 functions it calls, the memory functions the compiler may emit
 * calls to, a check that reports on standard output, and the entry point;
 * for a C++ host also operator new and delete over the process heap, as the
 * universal C runtime has them (malloc and free are HeapAlloc and HeapFree
 * on GetProcessHeap()). A host defines `int HostMain(void)`, returning the
 * number of failed checks.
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
__declspec(dllimport) size_t __stdcall HeapSize(void *heap, unsigned long flags, const void *block);
__declspec(dllimport) int __stdcall DeleteFileW(const wchar_t *path);

typedef struct HostHeapEntry { /* PROCESS_HEAP_ENTRY */
  void *data;
  unsigned long size;
  unsigned char overhead, region;
  unsigned short flags;
  unsigned long details[4];
} HostHeapEntry;
__declspec(dllimport) int __stdcall HeapWalk(void *heap, HostHeapEntry *entry);

/* The bytes of the process heap's busy blocks. */
static inline size_t HostHeapBusyBytes(void) {
  HostHeapEntry entry;
  size_t bytes = 0;
  entry.data = 0;
  while (HeapWalk(GetProcessHeap(), &entry)) {
    if (entry.flags & 4) bytes += entry.size; /* PROCESS_HEAP_ENTRY_BUSY */
  }
  return bytes;
}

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

/* Referred to by code that uses floating point, as in the C runtime. */
int _fltused = 0;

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

void *memmove(void *target, const void *source, size_t count) {
  unsigned char *to = (unsigned char *)target;
  const unsigned char *from = (const unsigned char *)source;
  if (to < from) {
    while (count--) *to++ = *from++;
  } else {
    while (count--) to[count] = from[count];
  }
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

void *operator new(size_t bytes) {
  void *block = HeapAlloc(GetProcessHeap(), 0, bytes == 0 ? 1 : bytes);
  if (block == 0) {
    HostPrint("out of memory\n");
    ExitProcess(3);
  }
  return block;
}
void operator delete(void *block) noexcept {
  if (block != 0) HeapFree(GetProcessHeap(), 0, block);
}
void operator delete(void *block, size_t) noexcept { operator delete(block); }
#endif

#endif
