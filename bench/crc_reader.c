/*
 * The peers of CalcFileCrc in bench/file_digests: the plainest reader there
 * is, read() in 64 KiB chunks fed to zlib's crc32() or to libdeflate's
 * libdeflate_crc32(). Prints the CRC as 8 hex digits.
 *
 *   crc_reader zlib|libdeflate PATH
 */
#define _POSIX_C_SOURCE 200809L

#include <errno.h>
#include <fcntl.h>
#include <libdeflate.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>
#include <zlib.h>

static unsigned long ZlibCrc(unsigned long crc, const unsigned char* bytes, size_t count) {
  return crc32(crc, bytes, (uInt)count);
}

static unsigned long LibdeflateCrc(unsigned long crc, const unsigned char* bytes, size_t count) {
  return libdeflate_crc32((uint32_t)crc, bytes, count);
}

int main(int argc, char** argv) {
  static unsigned char chunk[64 * 1024];
  unsigned long (*update)(unsigned long, const unsigned char*, size_t);
  unsigned long crc = 0;
  int fd;

  if (argc != 3 || (strcmp(argv[1], "zlib") != 0 && strcmp(argv[1], "libdeflate") != 0)) {
    fprintf(stderr, "usage: crc_reader zlib|libdeflate PATH\n");
    return 2;
  }
  update = strcmp(argv[1], "zlib") == 0 ? ZlibCrc : LibdeflateCrc;
  fd = open(argv[2], O_RDONLY);
  if (fd < 0) {
    perror(argv[2]);
    return 1;
  }
  for (;;) {
    ssize_t got = read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      perror(argv[2]);
      close(fd);
      return 1;
    }
    if (got == 0) break;
    crc = update(crc, chunk, (size_t)got);
  }
  close(fd);
  printf("%08lx\n", crc & 0xffffffffUL);
  return 0;
}
