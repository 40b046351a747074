/*
 * Reads and writes a usage record's JSON text. ReadRecordJson runs a Scanner over the text: an
 * opening brace, then for each member a quoted name found in kNames, then a value. The value is a
 * text for hostid and a 32-bit integer for every other member, and it is stored in RecordValues
 * under that member's index. It returns the first reason the text is not a record, or nothing on
 * success. AppendRecordJson writes the values back in kNames order, so a record read and written
 * again has its members in that order whatever order they came in. Both functions rely on the same
 * index, with kHostId marking the one text member.
 */
#include "record_reader.h"

#include <cstdint>

#include "json_text.h"

namespace kiv::tool {

namespace {

// As the library's JSON writer orders them.
constexpr std::string_view kNames[kRecordMembers] = {
    "clickcount_choosechange", "clickcount_delete",    "clickcount_detail",    "clickcount_install",
    "clickcount_phoneorsd",    "clickcount_popuplist", "clickcount_uninstall", "hostid",
    "installcount_once",       "installtime_once",     "runtime_once",
};
// Index of "hostid" in kNames; counters at this index is never read or written by either function.
constexpr std::size_t kHostId = 7;

// A cursor at_ over text_. Take, Peek and AtEnd skip JSON whitespace first; String and Number do
// not, so the caller must already stand on the value.
class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}

  void SkipSpace() {
    while (at_ < text_.size() &&
           (text_[at_] == ' ' || text_[at_] == '\n' || text_[at_] == '\r' || text_[at_] == '\t')) {
      ++at_;
    }
  }
  bool Take(char c) {
    SkipSpace();
    if (at_ >= text_.size() || text_[at_] != c) return false;
    ++at_;
    return true;
  }
  char Peek() {
    SkipSpace();
    return at_ < text_.size() ? text_[at_] : '\0';
  }
  bool AtEnd() {
    SkipSpace();
    return at_ == text_.size();
  }

  // A JSON string after its opening quote, escapes undone into UTF-8.
  bool String(std::string& out) {
    out.clear();
    while (at_ < text_.size()) {
      const char c = text_[at_++];
      if (c == '"') return true;
      // A raw control byte is not allowed inside a JSON string.
      if (static_cast<unsigned char>(c) < 0x20) return false;
      // Any other byte is copied as it is, so bytes that are not UTF-8 pass through unchanged.
      if (c != '\\') {
        out.push_back(c);
        continue;
      }
      if (at_ >= text_.size()) return false;
      const char escape = text_[at_++];
      switch (escape) {
        case '"':
        case '\\':
        case '/':
          out.push_back(escape);
          break;
        case 'b':
          out.push_back('\b');
          break;
        case 'f':
          out.push_back('\f');
          break;
        case 'n':
          out.push_back('\n');
          break;
        case 'r':
          out.push_back('\r');
          break;
        case 't':
          out.push_back('\t');
          break;
        case 'u': {
          auto unit = Hex4();
          if (!unit) return false;
          char32_t point = *unit;
          if (point >= 0xD800 && point < 0xDC00 && text_.substr(at_, 2) == "\\u") {
            const std::size_t next = at_;
            at_ += 2;
            const auto low = Hex4();
            if (low && *low >= 0xDC00 && *low < 0xE000) {
              point = 0x10000 + ((point - 0xD800) << 10) + (*low - 0xDC00);
            } else {
              // A lone high surrogate: the escape after it is a character of
              // its own, as Python's json module reads it.
              at_ = next;
              point = 0xFFFD;
            }
          } else if (point >= 0xD800 && point < 0xE000) {
            point = 0xFFFD;
          }
          AppendUtf8(point, out);
          break;
        }
        default:
          return false;
      }
    }
    // The text ended before the closing quote.
    return false;
  }

  // A JSON number; `integer` when it is one within 32 bits.
  bool Number(std::int32_t& value, bool& integer) {
    const std::size_t start = at_;
    const bool negative = at_ < text_.size() && text_[at_] == '-';
    if (negative) ++at_;
    std::int64_t magnitude = 0;
    std::size_t digits = 0;
    while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') {
      // Accumulation stops once the magnitude passes 0xFFFFFFFF, so int64 cannot overflow, but
      // digits are still consumed. Such a value is already outside 32 bits, so integer ends false
      // below.
      if (magnitude <= INT64_C(0xFFFFFFFF)) magnitude = magnitude * 10 + (text_[at_] - '0');
      ++at_;
      ++digits;
    }
    // No digits, or a leading zero such as "012" or "-01", is no JSON number; "0" and "-0" pass.
    if (digits == 0 || (digits > 1 && text_[start + (negative ? 1 : 0)] == '0')) return false;
    integer = true;
    if (at_ < text_.size() && text_[at_] == '.') {
      integer = false;
      if (!Digits()) return false;
    }
    if (at_ < text_.size() && (text_[at_] == 'e' || text_[at_] == 'E')) {
      integer = false;
      if (at_ + 1 < text_.size() && (text_[at_ + 1] == '+' || text_[at_ + 1] == '-')) ++at_;
      if (!Digits()) return false;
    }
    const std::int64_t signed_value = negative ? -magnitude : magnitude;
    // For example 2147483648 is a valid number but not an integer here, while -2147483648 is.
    if (signed_value < INT32_MIN || signed_value > INT32_MAX) integer = false;
    // A non-integer stores 0; ReadRecordJson rejects it anyway.
    value = static_cast<std::int32_t>(integer ? signed_value : 0);
    return true;
  }

  std::size_t offset() const { return at_; }

 private:
  // One or more digits after the character at hand ('.', 'e').
  bool Digits() {
    // Steps over the character at the cursor: the '.', the 'e', or the exponent's sign when one
    // was stepped to.
    ++at_;
    const std::size_t start = at_;
    while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') ++at_;
    return at_ > start;
  }

  std::optional<char32_t> Hex4() {
    // Exactly four hex digits must remain.
    if (at_ + 4 > text_.size()) return std::nullopt;
    char32_t value = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = text_[at_++];
      const int digit = c >= '0' && c <= '9'   ? c - '0'
                        : c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                               : -1;
      if (digit < 0) return std::nullopt;
      value = value << 4 | static_cast<char32_t>(digit);
    }
    return value;
  }

  // Standard UTF-8 by range: U+00E9 becomes C3 A9 (0xC0 | 0xE9 >> 6, then 0x80 | 0x29).
  static void AppendUtf8(char32_t point, std::string& out) {
    if (point < 0x80) {
      out.push_back(static_cast<char>(point));
    } else if (point < 0x800) {
      out.push_back(static_cast<char>(0xC0 | point >> 6));
      out.push_back(static_cast<char>(0x80 | (point & 0x3F)));
    } else if (point < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | point >> 12));
      out.push_back(static_cast<char>(0x80 | (point >> 6 & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (point & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | point >> 18));
      out.push_back(static_cast<char>(0x80 | (point >> 12 & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (point >> 6 & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (point & 0x3F)));
    }
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

// Exact, case-sensitive match against the eleven names.
std::optional<std::size_t> MemberIndex(std::string_view name) {
  for (std::size_t i = 0; i < kRecordMembers; ++i) {
    if (kNames[i] == name) return i;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> ReadRecordJson(std::string_view json, RecordValues& values) {
  Scanner scan(json);
  // The offset is where scanning stopped, which points at the bytes that failed.
  const auto not_json = [&] {
    return "UIRECORDINFO does not decode to a JSON object (byte " + std::to_string(scan.offset()) + ")";
  };
  if (!scan.Take('{')) return not_json();
  // Marks each member found; it catches duplicates in the loop and absent members after it.
  bool seen[kRecordMembers] = {};
  std::string name;
  // "{}" passes the syntax, then fails the check for the first missing name.
  if (!scan.Take('}')) {
    do {
      if (!scan.Take('"') || !scan.String(name) || !scan.Take(':')) return not_json();
      const auto member = MemberIndex(name);
      if (!member) return "the record has an unknown member " + name;
      if (seen[*member]) return "the record has " + name + " twice";
      seen[*member] = true;
      // Peek chooses the value's kind without consuming it.
      const char start = scan.Peek();
      if (*member == kHostId) {
        if (start != '"') return std::string("the record's hostid is not a text");
        // Consumes the quote that Peek already saw.
        scan.Take('"');
        if (!scan.String(values.host_id)) return not_json();
        // In a do-while, continue jumps to the condition, so the comma is still taken.
        continue;
      }
      bool integer = false;
      // A value starting with a quote, bracket, brace, t, f or n is valid JSON of another kind, so
      // it is reported as not an integer rather than as broken JSON.
      if ((start != '-' && (start < '0' || start > '9')) || !scan.Number(values.counters[*member], integer)) {
        return start == '"' || start == '[' || start == '{' || start == 't' || start == 'f' || start == 'n'
                   ? "the record's " + name + " is not a 32-bit integer"
                   : not_json();
      }
      if (!integer) return "the record's " + name + " is not a 32-bit integer";
    } while (scan.Take(','));
    if (!scan.Take('}')) return not_json();
  }
  // Any text after the object's closing brace other than whitespace is rejected.
  if (!scan.AtEnd()) return not_json();
  for (std::size_t i = 0; i < kRecordMembers; ++i) {
    if (!seen[i]) return "the record has no " + std::string(kNames[i]);
  }
  return std::nullopt;
}

// No spaces, counters in decimal, hostid through JsonString; the output starts
// {"clickcount_choosechange":0,"clickcount_delete":3,...
void AppendRecordJson(const RecordValues& values, std::string& out) {
  out.push_back('{');
  for (std::size_t i = 0; i < kRecordMembers; ++i) {
    if (i > 0) out.push_back(',');
    out.push_back('"');
    out.append(kNames[i]);
    out += "\":";
    if (i == kHostId) {
      out += JsonString(values.host_id);
    } else {
      out += std::to_string(values.counters[i]);
    }
  }
  out.push_back('}');
}

}  // namespace kiv::tool
