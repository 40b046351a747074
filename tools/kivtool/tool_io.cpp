/*
 * Gives the commands their input and output, where the path "-" alone means standard input or
 * standard output. ReadInput returns the whole input at once, while InputStream hands it out piece
 * by piece. Both check a named file with CheckReadable before opening it, and every failure
 * reports through FailOn before returning nothing or false.
 */
#include "tool_io.h"

#include <cstdio>

#include "platform/whole_file.h"

namespace kiv::tool {

namespace {

constexpr std::size_t kPiece = 1 << 16;

}  // namespace

// Only the one-character text "-" counts; "--" or "-x" name ordinary files.
bool IsStandardStream(WStringView path) { return path.size() == 1 && path[0] == '-'; }

std::optional<std::string> ReadInput(const WString& path, platform::Sharing sharing) {
  if (IsStandardStream(path)) {
    std::string bytes;
    char piece[kPiece];
    std::size_t got;
    while ((got = std::fread(piece, 1, sizeof piece, stdin)) > 0) bytes.append(piece, got);
    if (std::ferror(stdin)) {
      FailOn(path, "standard input cannot be read");
      return std::nullopt;
    }
    return bytes;
  }
  if (!CheckReadable(path)) return std::nullopt;
  auto bytes = platform::ReadWholeFile(path.c_str(), sharing);
  if (!bytes) FailOn(path, "cannot be read");
  return bytes;
}

bool WriteOutput(const WString& path, std::string_view bytes) {
  if (IsStandardStream(path)) {
    Print(bytes);
    if (std::fflush(stdout) == 0) return true;
  } else if (platform::ReplaceFileAtomically(path.c_str(), bytes)) {
    return true;
  }
  FailOn(path, "cannot be written");
  return false;
}

std::optional<InputStream> InputStream::Open(const WString& path) {
  if (IsStandardStream(path)) return InputStream(std::nullopt);
  if (!CheckReadable(path)) return std::nullopt;
  auto file = platform::InputFile::Open(path.c_str(), platform::Sharing::kReadersAndWriters);
  if (!file) {
    FailOn(path, "cannot be read");
    return std::nullopt;
  }
  return InputStream(std::move(file));
}

std::size_t InputStream::Read(char* buffer, std::size_t capacity) {
  return file_ ? file_->Read(buffer, capacity) : std::fread(buffer, 1, capacity, stdin);
}

}  // namespace kiv::tool
