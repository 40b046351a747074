#include "json_text.h"

#include <cmath>
#include <cstdio>

#include "platform/utf8.h"

namespace kiv::tool {

namespace {

void AppendEscape(std::string& out, unsigned unit) {
  char escape[8];
  std::snprintf(escape, sizeof escape, "\\u%04x", unit & 0xFFFF);
  out += escape;
}

void AppendJsonString(std::string& out, std::string_view utf8) {
  out.push_back('"');
  std::size_t plain = 0;  // start of the run of bytes copied as they are
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const unsigned char byte = static_cast<unsigned char>(utf8[i]);
    // Printable ASCII other than the quote and the backslash stays in the pending run. Any other
    // byte first flushes that run.
    if (byte >= 0x20 && byte < 0x80 && byte != '"' && byte != '\\') continue;
    out.append(utf8.data() + plain, i - plain);
    if (byte == '"' || byte == '\\') {
      out.push_back('\\');
      out.push_back(static_cast<char>(byte));
    } else if (byte == '\n') {
      out += "\\n";
    } else if (byte == '\t') {
      out += "\\t";
    } else if (byte < 0x20) {
      AppendEscape(out, byte);
    } else {
      // The UTF-8 character that starts here, as UTF-16 escapes.
      std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
      // A lead byte near the end of the input is clamped, so substr never reaches past the input.
      if (length > utf8.size() - i) length = utf8.size() - i;
      std::size_t taken = 1;
      const WString units = platform::Utf8ToUtf16(utf8.substr(i, length));
      // A well-formed character decodes to one code point; otherwise only
      // the first byte is consumed, as U+FFFD.
      if (platform::Utf16ToUtf8(units) == utf8.substr(i, length) && (units.size() == 1 || units.size() == 2)) {
        taken = length;
        // A four-byte character decodes to two units and is written as a surrogate pair.
        for (WChar unit : units) AppendEscape(out, unit);
      } else {
        AppendEscape(out, 0xFFFD);
      }
      // The loop's own ++i steps past the last consumed byte.
      i += taken - 1;
    }
    plain = i + 1;
  }
  out.append(utf8.data() + plain, utf8.size() - plain);
  out.push_back('"');
}

}  // namespace

std::string JsonString(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size() + 2);
  AppendJsonString(out, utf8);
  return out;
}

std::string JsonString(WStringView text) { return JsonString(platform::Utf16ToUtf8(text)); }

JsonObject& JsonObject::Real(std::string_view name, double value) {
  char number[32];
  // Nine significant digits are printed. Infinities and NaN become null, since JSON has no literal
  // for them.
  std::snprintf(number, sizeof number, "%.9g", value);
  return Raw(name, std::isfinite(value) ? number : "null");
}

JsonObject& JsonObject::Raw(std::string_view name, std::string_view json) {
  // A text_ longer than one character is taken to hold a field already, so a comma goes before the
  // next one.
  if (text_.size() > 1) text_.push_back(',');
  AppendJsonString(text_, name);
  text_.push_back(':');
  // The value is appended exactly as given, so the caller must pass well-formed JSON.
  text_.append(json);
  return *this;
}

// The values are already-rendered JSON, joined with commas and no further escaping.
std::string JsonArray(const std::vector<std::string>& values) {
  std::string out = "[";
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) out.push_back(',');
    out += values[i];
  }
  return out + "]";
}

}  // namespace kiv::tool
