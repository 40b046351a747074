// MD5 fed in arbitrary chunkings gives the one-shot digest.
// Input: one byte n, then n chunk lengths (one byte each, cycled), then the
// message.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "digest/md5.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::size_t lengths = data[0];
  if (size < 1 + lengths) return 0;
  const std::uint8_t* chunk_lengths = data + 1;
  const std::uint8_t* message = data + 1 + lengths;
  std::size_t message_size = size - 1 - lengths;

  kiv::digest::Md5 chunked;
  std::size_t offset = 0;
  for (std::size_t i = 0; offset < message_size; ++i) {
    std::size_t want = lengths == 0 ? message_size : chunk_lengths[i % lengths];
    if (i > 4 * message_size + 16) want = message_size - offset;  // all zero lengths
    std::size_t take = want < message_size - offset ? want : message_size - offset;
    chunked.Update(message + offset, take);
    offset += take;
  }
  if (chunked.Finish() != kiv::digest::Md5Of(message, message_size)) std::abort();
  return 0;
}
