#include "common/deflate_routines.h"

#include <libdeflate.h>

#include <new>

namespace kiv::common {

namespace {

bool ChooseNow() {
  // A zero-length CRC still goes through the choice (a null pointer would
  // not); so does inflating an empty stream: one final block of fixed
  // Huffman codes holding only its end code.
  const unsigned char empty_stream[] = {0x03, 0x00};
  libdeflate_crc32(0, empty_stream, 0);
  libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
  if (decompressor == nullptr) throw std::bad_alloc();
  unsigned char out[1];
  std::size_t produced = 0;
  libdeflate_deflate_decompress(decompressor, empty_stream, sizeof empty_stream, out, sizeof out, &produced);
  libdeflate_free_decompressor(decompressor);
  return true;
}

}  // namespace

void ChooseDeflateRoutines() {
  // A static's initialisation runs once, the others wait for it; when it
  // throws, the next call runs it again.
  static const bool chosen = ChooseNow();
  (void)chosen;
}

}  // namespace kiv::common
