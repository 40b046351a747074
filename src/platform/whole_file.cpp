/*
 * Reads a whole file into a string sized from the file's reported size, reading again until that
 * many bytes arrive.
 */
#include "platform/whole_file.h"

namespace kiv::platform {

std::optional<std::string> ReadWholeFile(const WChar* path, Sharing sharing) {
  auto file = InputFile::Open(path, sharing);
  if (!file) return std::nullopt;
  auto size = file->Size();
  if (!size || *size >= std::string().max_size()) return std::nullopt;
  std::string bytes(static_cast<std::size_t>(*size), '\0');
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    std::size_t got = file->Read(bytes.data() + filled, bytes.size() - filled);
    // A read of zero bytes before the size is reached fails the whole read.
    if (got == 0) return std::nullopt;
    filled += got;
  }
  return bytes;
}

}  // namespace kiv::platform
