/*
 * Writes and checks the marked lines of the log stress tests. The text of a line follows from its
 * token, writer and line number alone: a head "token wW nN " followed by a run of one letter. Both
 * the letter and the run's length cycle with writer and line. CountMarkedLines can therefore
 * rebuild the exact expected text from the numbers it parses, and sort each line into whole, torn
 * or repeated.
 */
#include "stress/log_lines.h"

#include <cstdio>
#include <set>
#include <utility>

#include "KivUtils.h"
#include "support/test_files.h"

namespace kiv::test {

namespace {

// Long lines take the most time to write, which is when appends overlap.
constexpr std::size_t kLengths[] = {5, 300, 4000, 40000, 17, 12000};

std::size_t LengthOf(int writer, int line) {
  return kLengths[static_cast<std::size_t>(writer + line) % (sizeof kLengths / sizeof kLengths[0])];
}
char LetterOf(int writer, int line) { return static_cast<char>('a' + (writer * 7 + line) % 26); }

std::string Head(const std::string& token, int writer, int line) {
  return token + " w" + std::to_string(writer) + " n" + std::to_string(line) + " ";
}

}  // namespace

std::string MarkedLineText(const std::string& token, int writer, int line) {
  return Head(token, writer, line) + std::string(LengthOf(writer, line), LetterOf(writer, line));
}

int WriteMarkedLines(const std::string& token, int writer) {
  int failed = 0;
  for (int line = 0; line < kLinesPerWriter; ++line) {
    const std::string text = MarkedLineText(token, writer, line);
    const WString wide(text.begin(), text.end());
    // The text is passed as the %s argument, not as the format itself.
    if (KivLogcat(KIV_WTEXT("%s"), wide.c_str()) != 0) ++failed;
  }
  return failed;
}

LineCount CountMarkedLines(const std::string& log, const std::string& token, int writers) {
  LineCount count;
  std::set<std::pair<int, int>> seen;
  // Only this stamp's length is used: marked text must begin at column 11, and columns 8 to 10
  // must hold " - ".
  const std::string stamp = "00:00:00 - ";
  for (std::size_t start = 0; start < log.size();) {
    std::size_t end = log.find('\n', start);
    if (end == std::string::npos) end = log.size();
    std::string line = log.substr(start, end - start);
    start = end + 1;
    if (line.find(token) == std::string::npos) continue;
#if defined(_WIN32)
    // On Windows every line must end in \r before the \n; a line without it counts as torn.
    if (line.empty() || line.back() != '\r') {
      ++count.torn;
      continue;
    }
    line.pop_back();
#endif
    int writer = -1;
    int number = -1;
    const std::size_t at = stamp.size();
    // sscanf skips the token by its length and reads the writer and number, which must be in
    // range. The full comparison below then catches a head that parsed but whose body was cut
    // short or mixed with another line.
    bool whole = line.size() > at && line.compare(8, 3, " - ") == 0 &&
                 std::sscanf(line.c_str() + at + token.size(), " w%d n%d ", &writer, &number) == 2 && writer >= 0 &&
                 writer < writers && number >= 0 && number < kLinesPerWriter;
    if (whole) {
      whole = line.compare(at, std::string::npos, MarkedLineText(token, writer, number)) == 0;
    }
    if (!whole) {
      ++count.torn;
    } else if (!seen.insert({writer, number}).second) {
      ++count.repeated;
    } else {
      ++count.whole;
    }
  }
  return count;
}

}  // namespace kiv::test
