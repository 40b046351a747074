// This program checks what the library does without memory, thousands of
// times over; whether its files reach the disk is the crash-state tests'
// question. Flushes are made no-ops here, which takes the disk's latency
// out of the run (minutes otherwise).
#include <unistd.h>

extern "C" {

__attribute__((visibility("default"))) int fsync(int fd) { return fd >= 0 ? 0 : -1; }
__attribute__((visibility("default"))) int fdatasync(int fd) { return fd >= 0 ? 0 : -1; }

}  // extern "C"
