// Files and the standard streams: "-" names standard input where a file is
// read and standard output where one is written.
#ifndef KIV_TOOLS_KIVTOOL_TOOL_IO_H
#define KIV_TOOLS_KIVTOOL_TOOL_IO_H

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "line_splitter.h"
#include "platform/platform.h"
#include "tool_args.h"

namespace kiv::tool {

bool IsStandardStream(WStringView path);

// The bytes of a file, or of standard input; nothing after a message.
std::optional<std::string> ReadInput(const WString& path, platform::Sharing sharing);

// Replaces the file atomically, or writes standard output; false after a
// message.
bool WriteOutput(const WString& path, std::string_view bytes);

// Reads standard input or a file in pieces, for the commands that digest or
// read large inputs.
class InputStream {
 public:
  // Nothing after a message when the file cannot be read.
  static std::optional<InputStream> Open(const WString& path);

  // Up to `capacity` bytes; 0 at the end.
  std::size_t Read(char* buffer, std::size_t capacity);

 private:
  explicit InputStream(std::optional<platform::InputFile> file) : file_(std::move(file)) {}

  std::optional<platform::InputFile> file_;  // none: standard input
};

// Lines of an input, each without its line end (LF or CR LF).
class LineReader {
 public:
  explicit LineReader(InputStream input) : input_(std::move(input)) {}

  // False at the end of the input; a last line without a line end counts.
  bool Next(std::string_view& line) {
    return lines_.Next([this](char* buffer, std::size_t capacity) { return input_.Read(buffer, capacity); }, line);
  }
  std::size_t number() const { return lines_.number(); }

 private:
  InputStream input_;
  LineSplitter lines_;
};

}  // namespace kiv::tool

#endif
