// Setting the C runtime's locale for the whole process, as a host does before
// its first call into the library, and seeing what it changed. On Windows the
// locale is msvcrt.dll's, shared with the library.
#ifndef KIV_TESTS_SUPPORT_CRT_LOCALE_H
#define KIV_TESTS_SUPPORT_CRT_LOCALE_H

#include <cctype>
#include <clocale>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace kiv::test {

// How the current locale differs from the "C" locale where a parser or a
// number could notice: the bytes it classifies as white space, or folds to
// lower case, otherwise; the bytes a character may take; the decimal point.
// As " isspace(0xA0) tolower(0x49)=0xFD MB_CUR_MAX=2 decimal_point=,".
inline std::string CrtLocaleDifferences() {
  std::string differences;
  char item[40];
  for (int c = 0; c < 256; ++c) {
    const bool c_space = c == ' ' || (c >= '\t' && c <= '\r');
    if ((std::isspace(c) != 0) != c_space) {
      std::snprintf(item, sizeof item, " isspace(0x%02X)", static_cast<unsigned>(c));
      differences += item;
    }
    const int c_lower = c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
    if (c < 128 && std::tolower(c) != c_lower) {
      std::snprintf(item, sizeof item, " tolower(0x%02X)=0x%02X", static_cast<unsigned>(c),
                    static_cast<unsigned>(std::tolower(c)));
      differences += item;
    }
  }
  if (MB_CUR_MAX != 1) differences += " MB_CUR_MAX=" + std::to_string(MB_CUR_MAX);
  const std::string point = std::localeconv()->decimal_point;
  if (point != ".") differences += " decimal_point=" + point;
  return differences;
}

// Sets the locale `name` for everything (LC_ALL), as a host does, and says
// how it differs from "C" on standard output. A locale that cannot be set,
// that differs in nothing, or that lacks one of the space-separated
// differences `expected` names (as CrtLocaleDifferences writes them) would
// make a run that proves nothing: that ends the program.
inline void SetCrtLocaleOrExit(const char* name, const char* expected = "") {
  const char* set = std::setlocale(LC_ALL, name);
  if (set == nullptr) {
    std::fprintf(stderr, "setlocale(LC_ALL, \"%s\") failed\n", name);
    std::exit(2);
  }
  const std::string differences = CrtLocaleDifferences();
  std::printf("C runtime locale \"%s\", unlike \"C\":%s\n", set, differences.c_str());
  std::string missing;
  const std::string wanted = expected;
  for (std::size_t start = 0; start < wanted.size();) {
    std::size_t end = wanted.find(' ', start);
    if (end == std::string::npos) end = wanted.size();
    const std::string item = " " + wanted.substr(start, end - start);
    if (end > start && (differences + " ").find(item + " ") == std::string::npos) missing += item;
    start = end + 1;
  }
  if (differences.empty() || !missing.empty()) {
    std::fprintf(stderr, "the locale \"%s\" does not differ from \"C\" as the run needs:%s\n", set,
                 missing.empty() ? " in nothing" : missing.c_str());
    std::exit(2);
  }
  std::fflush(stdout);
}

}  // namespace kiv::test

#endif
