// kivtool's line splitter: the lines of md5 -c, crc -c and usage decode -,
// from inputs that arrive in pieces of any size.
#include "line_splitter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace kiv::tool {
namespace {

// Hands out `text` in pieces of at most `piece` bytes.
LineSplitter::Source PiecesOf(const std::string& text, std::size_t piece) {
  auto at = std::make_shared<std::size_t>(0);
  return [&text, piece, at](char* buffer, std::size_t capacity) {
    const std::size_t count = std::min({piece, capacity, text.size() - *at});
    text.copy(buffer, count, *at);
    *at += count;
    return count;
  };
}

std::vector<std::string> LinesOf(const std::string& text, std::size_t piece) {
  LineSplitter splitter;
  const LineSplitter::Source read = PiecesOf(text, piece);
  std::vector<std::string> lines;
  std::string_view line;
  while (splitter.Next(read, line)) lines.emplace_back(line);
  return lines;
}

TEST(LineSplitter, SplitsAtLineFeedsWhateverThePieces) {
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\n", {"a"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\n\nb", {"a", "", "b"}},
      {"\n", {""}},
      {"a\rb\n", {"a\rb"}},
      {"one\ntwo\r\nthree", {"one", "two", "three"}},
  };
  for (const Case& c : cases) {
    for (std::size_t piece : {1, 2, 3, 1 << 16}) {
      EXPECT_EQ(LinesOf(c.text, piece), c.lines) << "text '" << c.text << "' in pieces of " << piece;
    }
  }
}

TEST(LineSplitter, CountsLines) {
  LineSplitter splitter;
  const std::string text = "a\nb\nc";
  const LineSplitter::Source read = PiecesOf(text, 2);
  std::string_view line;
  while (splitter.Next(read, line)) {
  }
  EXPECT_EQ(splitter.number(), 3u);
}

// A long line that arrives in small pieces: each byte is looked at for a
// line end once, not once for every piece read after it.
TEST(LineSplitter, LooksAtEachByteOfALongLineOnce) {
  for (std::size_t piece : {1000, 1 << 16}) {
    const std::string text = std::string(1 << 20, 'x') + "\n" + std::string(300000, 'y');
    LineSplitter splitter;
    const LineSplitter::Source read = PiecesOf(text, piece);
    std::string_view line;
    ASSERT_TRUE(splitter.Next(read, line));
    EXPECT_EQ(line.size(), std::size_t{1} << 20);
    ASSERT_TRUE(splitter.Next(read, line));
    EXPECT_EQ(line.size(), 300000u);
    EXPECT_FALSE(splitter.Next(read, line));
    EXPECT_LE(splitter.searched(), text.size()) << "pieces of " << piece;
  }
}

}  // namespace
}  // namespace kiv::tool
