// Log lines that say who wrote them and how long they are, appended through
// KivLogcat by many writers at once and counted back whole.
#ifndef KIV_TESTS_STRESS_LOG_LINES_H
#define KIV_TESTS_STRESS_LOG_LINES_H

#include <cstddef>
#include <string>

namespace kiv::test {

constexpr int kLinesPerWriter = 120;

// The message of line `line` of writer `writer`.
std::string MarkedLineText(const std::string& token, int writer, int line);

// Appends kLinesPerWriter lines of writer `writer`, each marked with
// `token`, from a few bytes to 40,000: the number of calls that did not
// return 0.
int WriteMarkedLines(const std::string& token, int writer);

struct LineCount {
  std::size_t whole = 0;  // lines of the writers, each once and intact
  std::size_t torn = 0;   // lines with the token that are not one whole line
  std::size_t repeated = 0;
};

// Counts the lines of writers 0 .. writers - 1 in the log's bytes; lines
// without the token (other programs') are not counted.
LineCount CountMarkedLines(const std::string& log, const std::string& token, int writers);

}  // namespace kiv::test

#endif
