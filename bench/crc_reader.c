/*
 * The peer of CalcFileCrc in bench/file_digests: the plainest reader there
 * is, read() in 64 KiB chunks fed to zlib's crc32(). Prints the CRC as 8 hex
 * digits.
 */
#define _POSIX_C_SOURCE 200809L

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>
#include <zlib.h>

int main(int argc, char** argv) {
  static unsigned char chunk[64 * 1024];
  uLong crc = crc32(0L, Z_NULL, 0);
  int fd;

  if (argc != 2) {
    fprintf(stderr, "usage: crc_reader PATH\n");
    return 2;
  }
  fd = open(argv[1], O_RDONLY);
  if (fd < 0) {
    perror(argv[1]);
    return 1;
  }
  for (;;) {
    ssize_t got = read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      perror(argv[1]);
      close(fd);
      return 1;
    }
    if (got == 0) break;
    crc = crc32(crc, chunk, (uInt)got);
  }
  close(fd);
  printf("%08lx\n", crc & 0xffffffffUL);
  return 0;
}
