// Lines out of a stream of bytes read in pieces, each line without its line
// end (LF or CR LF). Apart from the reading, so that its work can be counted.
#ifndef KIV_TOOLS_KIVTOOL_LINE_SPLITTER_H
#define KIV_TOOLS_KIVTOOL_LINE_SPLITTER_H

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace kiv::tool {

class LineSplitter {
 public:
  // Fills up to `capacity` bytes; 0 at the end of the input.
  using Source = std::function<std::size_t(char* buffer, std::size_t capacity)>;

  // False at the end of the input; a last line without a line end counts.
  // The line stays valid until the next call.
  bool Next(const Source& read, std::string_view& line);
  std::size_t number() const { return number_; }
  // Bytes looked at for a line end so far.
  std::size_t searched() const { return searched_; }

 private:
  std::string buffer_;
  std::size_t start_ = 0;       // of the next line in buffer_
  std::size_t unsearched_ = 0;  // the first byte of buffer_ not searched for a line end
  std::size_t number_ = 0;
  std::size_t searched_ = 0;
  bool ended_ = false;
};

}  // namespace kiv::tool

#endif
