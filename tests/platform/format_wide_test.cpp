// The wide printf formatter: one table that the Windows C runtime and the
// POSIX build's own formatter must both write the same way.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/platform.h"
#include "support/test_files.h"

namespace kiv::platform {
namespace {

// Collects the variadic arguments into a va_list for FormatWide, which writes at most capacity
// units, and narrows the wide result with test::Narrow so that rows compare against ASCII
// literals. va_end runs only after FormatWide has consumed the list.
std::string Format(std::size_t capacity, const WChar* format, ...) {
  std::va_list args;
  va_start(args, format);
  const WString text = FormatWide(format, args, capacity);
  va_end(args);
  return test::Narrow(text.c_str());
}

// The same with a capacity of 1000, which no output in these tables reaches, so rows that test no
// cut use this overload.
std::string Format(const WChar* format, ...) {
  std::va_list args;
  va_start(args, format);
  const WString text = FormatWide(format, args, 1000);
  va_end(args);
  return test::Narrow(text.c_str());
}

// Each row's actual text is formatted while the array is built, before any expectation runs; what
// names the row when it fails.
struct FormatCase {
  const char* what;
  std::string actual;
  const char* expected;
};

TEST(FormatWide, SameTextOnEveryBuild) {
  const WChar wide[] = {'w', 'i', 'd', 'e', 0};
  const WChar* nullText = nullptr;
  // Some rows depend on truncation and padding. %hd of 70000 keeps the low 16 bits, 70000 - 65536
  // = 4464, and %hu of 65537 gives 1. In [%*d|%-*d|%.*s] the arguments 4,1 give "   1", the
  // arguments 3,2 give "2  ", and precision 1 of wide gives "w". Every exponent is written with at
  // least three digits, as in e+004.
  const FormatCase cases[] = {
      {"no conversions", Format(KIV_WTEXT("device connected")), "device connected"},
      {"percent", Format(KIV_WTEXT("100%% sure")), "100% sure"},
      {"wide string", Format(KIV_WTEXT("[%s]"), wide), "[wide]"},
      {"wide string, l", Format(KIV_WTEXT("[%ls]"), wide), "[wide]"},
      {"8-bit string, h", Format(KIV_WTEXT("[%hs]"), "narrow"), "[narrow]"},
      {"null string", Format(KIV_WTEXT("%s"), nullText), "(null)"},
      {"string width", Format(KIV_WTEXT("[%6s|%-6s]"), wide, wide), "[  wide|wide  ]"},
      {"string precision", Format(KIV_WTEXT("[%.2s]"), wide), "[wi]"},
      {"characters", Format(KIV_WTEXT("%c%hc%lc"), WChar('A'), 'b', WChar('C')), "AbC"},
      {"character width", Format(KIV_WTEXT("[%3c]"), WChar('x')), "[  x]"},
      {"int", Format(KIV_WTEXT("%d %i %d"), 42, -7, 0), "42 -7 0"},
      {"int extremes", Format(KIV_WTEXT("%d %d"), 2147483647, -2147483647 - 1), "2147483647 -2147483648"},
      {"sign flags", Format(KIV_WTEXT("%+d % d %+d"), 5, 5, -5), "+5  5 -5"},
      {"zero padding", Format(KIV_WTEXT("%05d|%05d"), 42, -42), "00042|-0042"},
      {"left alignment", Format(KIV_WTEXT("[%-5d]"), 3), "[3    ]"},
      // The runtime pads with zeros even when a precision is given.
      {"integer precision", Format(KIV_WTEXT("%.3d|%08.3d"), 7, 7), "007|00000007"},
      {"star width and precision", Format(KIV_WTEXT("[%*d|%-*d|%.*s]"), 4, 1, 3, 2, 1, wide), "[   1|2  |w]"},
      {"short", Format(KIV_WTEXT("%hd %hu"), 70000, 65537), "4464 1"},
      {"long", Format(KIV_WTEXT("%ld %lu"), -9L, 9UL), "-9 9"},
      {"unsigned", Format(KIV_WTEXT("%u"), 4294967295u), "4294967295"},
      {"hexadecimal", Format(KIV_WTEXT("%x %X %#x %08X"), 255u, 255u, 255u, 0xBEEFu), "ff FF 0xff 0000BEEF"},
      {"hexadecimal zero padding after the prefix", Format(KIV_WTEXT("%#06x"), 10u), "0x000a"},
      {"octal", Format(KIV_WTEXT("%o %#o"), 8u, 8u), "10 010"},
      {"fixed", Format(KIV_WTEXT("%f|%.2f|%8.3f|%-8.1f|"), 3.14159, 2.5, -1.5, 0.26),
       "3.141590|2.50|  -1.500|0.3     |"},
      {"exponent", Format(KIV_WTEXT("%e|%E|%.2e"), 12345.678, 0.5, 1e100), "1.234568e+004|5.000000E-001|1.00e+100"},
      {"general", Format(KIV_WTEXT("%g|%g|%g|%G"), 0.0001, 0.00001, 123456789.0, 1e-10),
       "0.0001|1e-005|1.23457e+008|1E-010"},
      {"exponent width", Format(KIV_WTEXT("[%14e]"), 1.0), "[ 1.000000e+000]"},
      {"zero-padded exponent", Format(KIV_WTEXT("[%015e]"), -1.0), "[-01.000000e+000]"},
  };
  for (const FormatCase& c : cases) EXPECT_EQ(c.actual, c.expected) << c.what;
}

// %p writes every hexadecimal digit of the pointer in upper case with no prefix: on a 64-bit build
// that is 16 digits, twelve zeros and then 12AB.
TEST(FormatWide, PointersAsEveryHexadecimalDigit) {
  const std::string expected = std::string(2 * sizeof(void*) - 4, '0') + "12AB";
  EXPECT_EQ(Format(KIV_WTEXT("%p"), reinterpret_cast<void*>(std::uintptr_t{0x12AB})), expected);
}

// The units in blocks of their own exact size, so that ASan sees a read of
// any unit past the precision.
TEST(FormatWide, PrecisionBoundsTheReadOfAnUnterminatedText) {
  // No terminator follows these units, so only the precision stops the read; none is a zero-length
  // block that precision 0 must not touch.
  const std::unique_ptr<WChar[]> wide(new WChar[4]{'w', 'i', 'd', 'e'});
  const std::unique_ptr<char[]> narrow(new char[4]{'n', 'a', 'r', 'r'});
  const std::unique_ptr<WChar[]> none(new WChar[0]);
  const FormatCase cases[] = {
      {"whole array", Format(KIV_WTEXT("[%.4s]"), wide.get()), "[wide]"},
      {"shorter", Format(KIV_WTEXT("[%.3s]"), wide.get()), "[wid]"},
      {"with a width", Format(KIV_WTEXT("[%6.4s|%-6.4s]"), wide.get(), wide.get()), "[  wide|wide  ]"},
      {"star precision", Format(KIV_WTEXT("[%.*s]"), 4, wide.get()), "[wide]"},
      {"8-bit", Format(KIV_WTEXT("[%.4hs]"), narrow.get()), "[narr]"},
      {"precision 0", Format(KIV_WTEXT("[%.0s]"), none.get()), "[]"},
      {"cut by the capacity", Format(3, KIV_WTEXT("%.4s"), wide.get()), "wid"},
  };
  for (const FormatCase& c : cases) EXPECT_EQ(c.actual, c.expected) << c.what;
}

// Capacity counts output units, and the cut falls anywhere, even inside a conversion: "%d-%d" of
// 1234 and 5678 in 6 units ends after the 5. A text exactly as long as the capacity, as with 8, is
// kept whole.
TEST(FormatWide, CutAtTheCapacity) {
  const WChar wide[] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 0};
  EXPECT_EQ(Format(5, KIV_WTEXT("%s"), wide), "abcde");
  EXPECT_EQ(Format(4, KIV_WTEXT("12345678")), "1234");
  EXPECT_EQ(Format(6, KIV_WTEXT("%d-%d"), 1234, 5678), "1234-5");
  EXPECT_EQ(Format(8, KIV_WTEXT("%s"), wide), "abcdefgh");
  // A width that the text fills pads nothing, also when the cut text is
  // shorter than the width.
  EXPECT_EQ(Format(5, KIV_WTEXT("%7s"), wide), "abcde");
  // Both the padding and the literal '|' fall beyond the five units.
  EXPECT_EQ(Format(5, KIV_WTEXT("%-7s|"), wide), "abcde");
  // A width far past the capacity fills only the capacity.
  EXPECT_EQ(Format(10, KIV_WTEXT("%1000000d"), 1), std::string(10, ' '));
  // A capacity of zero gives the empty text.
  EXPECT_EQ(Format(0, KIV_WTEXT("%s"), wide), "");
}

}  // namespace
}  // namespace kiv::platform
