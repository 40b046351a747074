/*
 * Formats a UTF-16 printf-style format into at most `capacity` units. FormatUtf16 parses each
 * conversion into a Spec, takes its argument from a copy of the list, and writes the result
 * through BoundedText. Numbers are written without width by snprintf in FormatNumber and then
 * widened by PutNumber; characters, texts and pointers are widened by PutPadded. Once the output
 * is full, the walk stops and reads no further arguments.
 */
#include "platform/wide_format.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <type_traits>
#include <vector>

namespace kiv::platform {

namespace {

// Output that stops growing at its capacity.
class BoundedText {
 public:
  explicit BoundedText(std::size_t capacity) : capacity_(capacity) {}

  // Once the text reaches the capacity, every later unit is dropped without notice.
  bool Full() const { return text_.size() >= capacity_; }
  void Put(WChar unit) {
    if (!Full()) text_.push_back(unit);
  }
  void Pad(std::size_t count, WChar unit) {
    for (std::size_t i = 0; i < count && !Full(); ++i) text_.push_back(unit);
  }
  WString Take() { return std::move(text_); }

 private:
  std::size_t capacity_;
  WString text_;
};

// flags keeps each flag character as written and in order; leftAlign and zeroPad are read from it,
// and width and precision stay within the caller's limit.
struct Spec {
  std::string flags;
  bool leftAlign = false;
  bool zeroPad = false;
  std::size_t width = 0;
  bool hasPrecision = false;
  std::size_t precision = 0;
  enum class Size { kDefault, kShort, kLong, kLongLong } size = Size::kDefault;
};

bool IsDigit(WChar unit) { return unit >= '0' && unit <= '9'; }

// A number of the format; values past the limit count as the limit.
std::size_t ReadNumber(const WChar*& p, std::size_t limit) {
  // Clamping at every step keeps value * 10 from overflowing: with limit 2000, "99999" climbs 9,
  // 99, 999, 9999 (clamped to 2000), then 20009 (2000 again). p is left on the first non-digit.
  std::size_t value = 0;
  while (IsDigit(*p)) {
    value = value * 10 + static_cast<std::size_t>(*p - '0');
    if (value > limit) value = limit;
    ++p;
  }
  return value;
}

void PutAscii(BoundedText& out, const std::string& text) {
  // Bytes are widened as unsigned, so 0x80..0xFF become U+0080..U+00FF.
  for (char c : text) out.Put(static_cast<WChar>(static_cast<unsigned char>(c)));
}

// The 8-bit C formatter writes the number (sign, prefix, digits, no
// width); the runtime on Windows writes at least three exponent digits, and
// so does this.
template <typename Value>
std::string FormatNumber(const std::string& spec, bool exponent, std::size_t limit, Value value) {
  std::vector<char> buffer(64);
  int needed = std::snprintf(buffer.data(), buffer.size(), spec.c_str(), value);
  if (needed < 0) return std::string();
  if (static_cast<std::size_t>(needed) >= buffer.size()) {
    // A longer result is allocated only up to `limit` + 64 bytes, where the caller passes its
    // capacity, so a huge precision is cut short; the text keeps only what fit.
    buffer.resize(std::min(static_cast<std::size_t>(needed), limit + 64) + 1);
    needed = std::snprintf(buffer.data(), buffer.size(), spec.c_str(), value);
    if (needed < 0) return std::string();
  }
  std::string text(buffer.data(), std::min(static_cast<std::size_t>(needed), buffer.size() - 1));
  const std::size_t e = exponent ? text.find_first_of("eE") : std::string::npos;
  // Pads the exponent after its sign to three digits: "1.5e+05" becomes "1.5e+005"; longer
  // exponents stay as they are.
  if (e != std::string::npos && e + 2 < text.size() && (text[e + 1] == '+' || text[e + 1] == '-')) {
    const std::size_t digits = text.size() - (e + 2);
    if (digits < 3) text.insert(e + 2, 3 - digits, '0');
  }
  return text;
}

// Widens a number to the width: zeros go after the sign and a "0x" prefix,
// with or without a precision, as the Windows runtime writes them.
void PutNumber(BoundedText& out, const Spec& spec, const std::string& text, bool zeroPad) {
  // "%08d" of -42: the text "-42" needs 5 units of padding, the sign goes first, giving
  // "-0000042"; "%#06x" of 31 gives "0x001f".
  const std::size_t padding = spec.width > text.size() ? spec.width - text.size() : 0;
  std::size_t body = 0;
  if (zeroPad && !spec.leftAlign) {
    if (body < text.size() && (text[body] == '+' || text[body] == '-' || text[body] == ' ')) ++body;
    if (body + 1 < text.size() && text[body] == '0' && (text[body + 1] == 'x' || text[body + 1] == 'X')) body += 2;
  } else if (!spec.leftAlign) {
    out.Pad(padding, ' ');
  }
  PutAscii(out, text.substr(0, body));
  if (zeroPad && !spec.leftAlign) out.Pad(padding, '0');
  PutAscii(out, text.substr(body));
  if (spec.leftAlign) out.Pad(padding, ' ');
}

// Up to `count` units of a terminated text, each 8-bit unit one character;
// no unit after the first terminator or past `count` is read.
template <typename Unit>
WString LeadingUnits(const Unit* text, std::size_t count) {
  WString units;
  for (std::size_t i = 0; i < count && text[i] != 0; ++i) {
    // Going through the unsigned unit type maps a byte such as 0xE9 to U+00E9 instead of a
    // sign-extended value.
    units.push_back(static_cast<WChar>(static_cast<std::make_unsigned_t<Unit>>(text[i])));
  }
  return units;
}

void PutPadded(BoundedText& out, const Spec& spec, const WChar* text, std::size_t length) {
  const std::size_t padding = spec.width > length ? spec.width - length : 0;
  // With the 0 flag, right-aligned padding is zeros for texts too: "%05s" of "ab" gives "000ab";
  // left alignment always pads with spaces.
  if (!spec.leftAlign) out.Pad(padding, spec.zeroPad ? WChar('0') : WChar(' '));
  for (std::size_t i = 0; i < length && !out.Full(); ++i) out.Put(text[i]);
  if (spec.leftAlign) out.Pad(padding, ' ');
}

}  // namespace

WString FormatUtf16(const WChar* format, std::va_list args, std::size_t capacity) {
  BoundedText out(capacity);
  // A null format gives an empty text and reads no argument.
  if (format == nullptr) return out.Take();
  // Widths and precisions past this make no difference to what fits.
  const std::size_t limit = 2 * capacity + 1024;
  std::va_list ap;
  // Arguments are taken from a copy, so `args` itself is not advanced; both returns end the copy.
  va_copy(ap, args);
  const WChar* p = format;
  while (*p != 0 && !out.Full()) {
    if (*p != '%') {
      out.Put(*p++);
      continue;
    }
    // The start of the spec is kept so that an unknown conversion can be written back as it stood.
    const WChar* start = p++;
    Spec spec;
    for (;; ++p) {
      if (*p == '-') {
        spec.leftAlign = true;
      } else if (*p == '0') {
        spec.zeroPad = true;
      } else if (*p != '+' && *p != ' ' && *p != '#') {
        break;
      }
      spec.flags.push_back(static_cast<char>(*p));
    }
    if (*p == '*') {
      const int width = va_arg(ap, int);
      // A negative '*' width means left alignment at its size: -5 gives leftAlign and width 5.
      if (width < 0) {
        spec.leftAlign = true;
        spec.flags.push_back('-');
      }
      spec.width = std::min(static_cast<std::size_t>(width < 0 ? -static_cast<long long>(width) : width), limit);
      ++p;
    } else {
      spec.width = ReadNumber(p, limit);
    }
    // "." alone gives precision 0, since no digits are read; a negative ".*" counts as no
    // precision.
    if (*p == '.') {
      ++p;
      spec.hasPrecision = true;
      if (*p == '*') {
        const int precision = va_arg(ap, int);
        spec.hasPrecision = precision >= 0;
        spec.precision = precision < 0 ? 0 : std::min(static_cast<std::size_t>(precision), limit);
        ++p;
      } else {
        spec.precision = ReadNumber(p, limit);
      }
    }
    // 'h' means short for integers and 8-bit units for %c and %s; any other letter here is taken
    // as the conversion.
    if (*p == 'h') {
      spec.size = Spec::Size::kShort;
      ++p;
    } else if (*p == 'l') {
      ++p;
      spec.size = Spec::Size::kLong;
      if (*p == 'l') {
        spec.size = Spec::Size::kLongLong;
        ++p;
      }
    }
    // '-' wins over '0', so left-aligned output is never zero-filled.
    if (spec.leftAlign) spec.zeroPad = false;

    // The number's own flags; the width is applied afterwards.
    std::string narrow = "%";
    // "%-+08.3d" has flags "-+0" and becomes "%+.3" before "lld" is added; width and the '-' and
    // '0' flags are left to PutNumber.
    for (char flag : spec.flags) {
      if (flag != '-' && flag != '0') narrow.push_back(flag);
    }
    if (spec.hasPrecision) narrow += "." + std::to_string(spec.precision);

    const WChar conversion = *p;
    switch (conversion) {
      case '%':
        out.Put('%');
        break;
      case 'c': {
        WChar unit = 0;
        if (spec.size == Spec::Size::kShort) {
          // With 'h', the character is cut to 8 bits, so 0x1E9 gives U+00E9; a zero unit is still
          // written as one unit.
          unit = static_cast<unsigned char>(va_arg(ap, int));
        } else {
          unit = static_cast<WChar>(va_arg(ap, int));
        }
        PutPadded(out, spec, &unit, 1);
        break;
      }
      case 's': {
        // Past the precision the text need not be terminated; past the
        // width and the capacity nothing more changes what is written.
        std::size_t units = std::max(spec.width, capacity);
        if (spec.hasPrecision) units = std::min(units, spec.precision);
        WString text;
        if (spec.size == Spec::Size::kShort) {
          const char* bytes = va_arg(ap, const char*);
          // A null text is written as "(null)".
          text = LeadingUnits(bytes == nullptr ? "(null)" : bytes, units);
        } else {
          const WChar* wide = va_arg(ap, const WChar*);
          static const WChar kNull[] = {'(', 'n', 'u', 'l', 'l', ')', 0};
          text = LeadingUnits(wide == nullptr ? kNull : wide, units);
        }
        PutPadded(out, spec, text.data(), text.size());
        break;
      }
      case 'd':
      case 'i': {
        long long value = 0;
        if (spec.size == Spec::Size::kLongLong) {
          value = va_arg(ap, long long);
        } else if (spec.size == Spec::Size::kLong) {
          value = va_arg(ap, long);
        } else if (spec.size == Spec::Size::kShort) {
          // Every signed size is widened to long long; 'h' first cuts the value to short, so 70000
          // gives 4464.
          value = static_cast<short>(va_arg(ap, int));
        } else {
          value = va_arg(ap, int);
        }
        PutNumber(out, spec, FormatNumber(narrow + "lld", false, capacity, value), spec.zeroPad);
        break;
      }
      case 'u':
      case 'x':
      case 'X':
      case 'o': {
        unsigned long long value = 0;
        if (spec.size == Spec::Size::kLongLong) {
          value = va_arg(ap, unsigned long long);
        } else if (spec.size == Spec::Size::kLong) {
          value = va_arg(ap, unsigned long);
        } else if (spec.size == Spec::Size::kShort) {
          value = static_cast<unsigned short>(va_arg(ap, unsigned));
        } else {
          value = va_arg(ap, unsigned);
        }
        PutNumber(out, spec, FormatNumber(narrow + "ll" + static_cast<char>(conversion), false, capacity, value),
                  spec.zeroPad);
        break;
      }
      case 'f':
      case 'F':
      case 'e':
      case 'E':
      case 'g':
      case 'G': {
        const double value = va_arg(ap, double);
        const auto c = static_cast<char>(conversion);
        const bool exponent = c == 'e' || c == 'E' || c == 'g' || c == 'G';
        PutNumber(out, spec, FormatNumber(narrow + c, exponent, capacity, value), spec.zeroPad);
        break;
      }
      case 'p': {
        // As the runtime writes it: every hexadecimal digit of the address,
        // upper case.
        const auto value = reinterpret_cast<std::uintptr_t>(va_arg(ap, void*));
        char digits[2 * sizeof value + 1];
        // Every digit of the address is written: 0x1234 gives "0000000000001234" with 8-byte
        // pointers; only width and the '-' and '0' flags apply.
        std::snprintf(digits, sizeof digits, "%0*llX", static_cast<int>(2 * sizeof value),
                      static_cast<unsigned long long>(value));
        const WString text(digits, digits + 2 * sizeof value);
        PutPadded(out, spec, text.data(), text.size());
        break;
      }
      default:
        // Not a conversion: the text stands as written.
        for (const WChar* q = start; q != p; ++q) out.Put(*q);
        // A format that ends inside a spec is written back and returned here, so p never steps
        // past the terminator.
        if (conversion == 0) {
          va_end(ap);
          return out.Take();
        }
        out.Put(conversion);
        break;
    }
    // Steps past the conversion unit.
    ++p;
  }
  va_end(ap);
  return out.Take();
}

}  // namespace kiv::platform
