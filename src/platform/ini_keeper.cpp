/*
 * Reads an INI file's bytes into sections of lines, answers the profile functions' lookups and
 * listings from them, edits them, and writes them back in the encoding they were read in. Parse
 * decodes the text and keeps the unnamed head as the first section, then adds sections in file
 * order. Every lookup and edit finds a name by trimming it and folding ASCII case. Serialize
 * rebuilds each line with CR LF endings, so blank lines and the spacing around '=' do not come
 * back.
 */
#include "platform/ini_keeper.h"

#include <algorithm>

#include "platform/utf8.h"

namespace kiv::platform::ini {

namespace {

// White space as the profile functions see it, with the DOS end-of-file mark.
bool IsSpace(WChar unit) { return unit == ' ' || (unit >= 0x09 && unit <= 0x0D) || unit == 0x1A; }

// Folds ASCII letters only: a non-ASCII letter and its capital stay different names.
WChar Fold(WChar unit) { return unit >= 'a' && unit <= 'z' ? static_cast<WChar>(unit - 'a' + 'A') : unit; }

bool SameName(WStringView a, WStringView b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](WChar x, WChar y) { return Fold(x) == Fold(y); });
}

// Picks the encoding from the first bytes and reports it through `encoding`: FF FE means UTF-16
// little-endian, EF BB BF means UTF-8 with a mark, and anything else is UTF-8.
WString DecodeText(std::string_view bytes, TextEncoding& encoding) {
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
      static_cast<unsigned char>(bytes[1]) == 0xFE) {
    encoding = TextEncoding::kUtf16Le;
    WString text;
    text.reserve((bytes.size() - 2) / 2);
    // Each pair of bytes makes one unit, low byte first; an odd last byte is dropped.
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
      text.push_back(
          static_cast<WChar>(static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8)));
    }
    return text;
  }
  if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") {
    encoding = TextEncoding::kUtf8WithMark;
    return Utf8ToUtf16(bytes.substr(3));
  }
  encoding = TextEncoding::kUtf8;
  return Utf8ToUtf16(bytes);
}

std::string EncodeText(WStringView text, TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::kUtf16Le: {
      std::string bytes = "\xFF\xFE";
      bytes.reserve(2 + text.size() * 2);
      for (WChar unit : text) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>((unit >> 8) & 0xFF));
      }
      return bytes;
    }
    case TextEncoding::kUtf8WithMark:
      return "\xEF\xBB\xBF" + Utf16ToUtf8(text);
    case TextEncoding::kUtf8:
      break;
  }
  // A text that starts with U+FEFF would read back as one with a mark.
  if (!text.empty() && text.front() == 0xFEFF) return "\xEF\xBB\xBF" + Utf16ToUtf8(text);
  return Utf16ToUtf8(text);
}

bool IsLineBreak(WChar unit) { return unit == '\n' || unit == '\r'; }

}  // namespace

WStringView TrimStart(WStringView text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  return text;
}

WStringView Trim(WStringView text) {
  text = TrimStart(text);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  return text;
}

Document Document::Parse(std::string_view bytes) {
  Document document;
  const WString text = DecodeText(bytes, document.encoding_);
  document.sections_.push_back(Section{});  // the unnamed head
  WStringView rest(text);
  // Any run of CR and LF ends a line, so "\r\n", "\n\r" and the blank lines between them all count
  // as one break.
  while (!rest.empty()) {
    std::size_t end = 0;
    while (end < rest.size() && !IsLineBreak(rest[end])) ++end;
    WStringView line = Trim(rest.substr(0, end));
    while (end < rest.size() && IsLineBreak(rest[end])) ++end;
    rest.remove_prefix(end);
    if (line.empty()) continue;  // blank lines are not kept

    // A header needs only a leading '[' and some ']'. The name is what lies between the '[' and
    // the last ']', trimmed, so "[ a]b ] x" names "a]b" and the text after it is lost. A '['
    // without any ']' falls through to an ordinary line.
    if (line.front() == '[') {
      const std::size_t close = line.rfind(']');
      if (close != WStringView::npos && close > 0) {
        document.sections_.push_back(Section{WString(Trim(line.substr(1, close - 1))), {}});
        continue;
      }
    }
    Line entry;
    const std::size_t equals = line.find('=');
    // Without '=' the whole trimmed line is kept as a name with no value, as comments are.
    if (equals == WStringView::npos) {
      entry.name = WString(line);
    } else {
      entry.name = WString(Trim(line.substr(0, equals)));
      entry.value = WString(Trim(line.substr(equals + 1)));
    }
    document.sections_.back().lines.push_back(std::move(entry));
  }
  return document;
}

std::string Document::Serialize() const {
  WString text;
  for (const Section& section : sections_) {
    // The head, with its empty name, gets no header line.
    if (!section.name.empty()) {
      text += WChar('[');
      text += section.name;
      text += WChar(']');
      text += WChar('\r');
      text += WChar('\n');
    }
    for (const Line& line : section.lines) {
      text += line.name;
      if (line.value) {
        text += WChar('=');
        text += *line.value;
      }
      text += WChar('\r');
      text += WChar('\n');
    }
  }
  return EncodeText(text, encoding_);
}

// Gives the first section whose name matches; the head matches the empty name.
Section* Document::FindSection(WStringView trimmed) {
  for (Section& section : sections_) {
    if (SameName(section.name, trimmed)) return &section;
  }
  return nullptr;
}

const Section* Document::FindSection(WStringView trimmed) const {
  return const_cast<Document*>(this)->FindSection(trimmed);
}

bool Document::HasSection(WStringView section) const { return FindSection(Trim(section)) != nullptr; }

const WString* Document::Find(WStringView section, WStringView key) const {
  const Section* found = FindSection(Trim(section));
  if (found == nullptr) return nullptr;
  key = Trim(key);
  for (const Line& line : found->lines) {
    // Only the first matching line counts: a line without a value hides a later line with one.
    if (SameName(line.name, key)) return line.value ? &*line.value : nullptr;
  }
  return nullptr;
}

namespace {

// Appends names to a list of `size` units; a name that does not fit is cut
// and the list closed by two terminators, the result then being size - 2.
class NameList {
 public:
  NameList(WChar* buffer, std::size_t size) : buffer_(buffer), size_(size) {}

  bool Add(WStringView name) {
    // Room for the name, its terminator and the list's closing terminator.
    if (used_ + name.size() + 2 > size_) {
      // Example: with size 8 already holding "ab\0" (used 3), adding "cdefgh" fails the check
      // because 3 + 6 + 2 > 8. Room is then 3, so "cde" is copied, and Close writes terminators at
      // 6 and 7 and returns 6.
      const std::size_t room = size_ >= used_ + 2 ? size_ - used_ - 2 : 0;
      std::copy_n(name.begin(), room, buffer_ + used_);
      used_ += room;
      full_ = true;
      return false;
    }
    std::copy(name.begin(), name.end(), buffer_ + used_);
    used_ += name.size();
    buffer_[used_++] = 0;
    return true;
  }

  std::size_t Close() {
    if (size_ == 1) {
      buffer_[0] = 0;
      return 0;
    }
    if (full_) {
      buffer_[size_ - 2] = 0;
      buffer_[size_ - 1] = 0;
      return size_ - 2;
    }
    buffer_[used_] = 0;
    // An empty list still ends in two terminators, which needs a size of at least 2.
    if (used_ == 0) buffer_[1] = 0;
    return used_;
  }

 private:
  WChar* buffer_;
  std::size_t size_;
  std::size_t used_ = 0;
  bool full_ = false;
};

}  // namespace

std::size_t Document::ListSectionNames(WChar* buffer, std::size_t size) const {
  NameList list(buffer, size);
  for (const Section& section : sections_) {
    // The head and any other section with an empty name are not listed. A name used by several
    // sections is listed each time, and listing stops at the first name that does not fit.
    if (!section.name.empty() && !list.Add(section.name)) break;
  }
  return list.Close();
}

std::size_t Document::ListKeyNames(WStringView section, WChar* buffer, std::size_t size) const {
  NameList list(buffer, size);
  if (const Section* found = FindSection(Trim(section))) {
    for (const Line& line : found->lines) {
      // Blank lines, comments and lines without '=' name no key.
      if (!line.value || (!line.name.empty() && line.name.front() == ';')) continue;
      if (!list.Add(line.name)) break;
    }
  }
  return list.Close();
}

bool Document::Set(WStringView section, WStringView key, WStringView value) {
  // Only the start of the value is trimmed; its trailing white space is kept.
  value = TrimStart(value);
  Section* found = FindSection(Trim(section));
  if (found == nullptr) {
    // A new name keeps its trailing white space, as the system writes it.
    sections_.push_back(Section{WString(TrimStart(section)), {}});
    found = &sections_.back();
  }
  const WStringView trimmed_key = Trim(key);
  for (Line& line : found->lines) {
    if (!SameName(line.name, trimmed_key)) continue;
    // An equal value, compared exactly with case included, reports no change.
    if (line.value && *line.value == value) return false;
    // The existing line keeps its own spelling of the key.
    line.value = WString(value);
    return true;
  }
  // A new key goes after every line of the section, comments included, and keeps its trailing
  // white space.
  found->lines.push_back(Line{WString(TrimStart(key)), WString(value)});
  return true;
}

bool Document::RemoveKey(WStringView section, WStringView key) {
  Section* found = FindSection(Trim(section));
  if (found == nullptr) return false;
  key = Trim(key);
  auto line = std::find_if(found->lines.begin(), found->lines.end(),
                           [&](const Line& candidate) { return SameName(candidate.name, key); });
  // Only the first matching line is removed; a duplicate key later in the section stays.
  if (line == found->lines.end()) return false;
  found->lines.erase(line);
  return true;
}

bool Document::RemoveSection(WStringView section) {
  section = Trim(section);
  bool changed = false;
  // The unnamed head stays, emptied: it has no header to remove.
  if (section.empty() && !sections_.front().lines.empty()) {
    sections_.front().lines.clear();
    changed = true;
  }
  // Starting past the head, every section with this name is removed, not just the first.
  auto kept = std::remove_if(sections_.begin() + 1, sections_.end(),
                             [&](const Section& candidate) { return SameName(candidate.name, section); });
  changed = changed || kept != sections_.end();
  sections_.erase(kept, sections_.end());
  return changed;
}

std::size_t CopyValue(WStringView value, WChar* buffer, std::size_t size) {
  bool quoted = false;
  if (value.size() >= 2 && (value.front() == '\'' || value.front() == '"') && value.back() == value.front()) {
    quoted = true;
    value.remove_prefix(1);
  }
  // Example: "'abc'" becomes "abc'" once the opening quote is dropped. With size 10 all four units
  // are copied and the closing quote is then dropped, giving "abc". With size 4 only "abc" fits,
  // and because the buffer is filled, "ab" is returned with length 2.
  std::size_t length = std::min(value.size(), size - 1);
  std::copy_n(value.begin(), length, buffer);
  // The closing quote goes when it was copied, and with it one more unit
  // when the value filled the buffer exactly.
  if (quoted && size >= value.size() && length > 0) --length;
  buffer[length] = 0;
  return length;
}

std::uint32_t ParseInteger(WStringView text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] <= ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  std::uint32_t base = 10;
  // Prefixes are lower case only: "0X10" stays base 10, stops at 'X' and gives 0. A bare "0x" with
  // no digits also gives 0.
  if (i + 1 < text.size() && text[i] == '0') {
    switch (text[i + 1]) {
      case 'x':
        base = 16;
        break;
      case 'o':
        base = 8;
        break;
      case 'b':
        base = 2;
        break;
      default:
        break;
    }
    if (base != 10) i += 2;
  }
  std::uint32_t value = 0;
  for (; i < text.size(); ++i) {
    const WChar unit = text[i];
    std::uint32_t digit;
    if (unit >= '0' && unit <= '9') {
      digit = unit - '0';
    } else if (unit >= 'a' && unit <= 'z') {
      digit = unit - 'a' + 10;
    } else if (unit >= 'A' && unit <= 'Z') {
      digit = unit - 'A' + 10;
    } else {
      break;
    }
    // A digit at or past the base ends the number: "0b102" gives 2.
    if (digit >= base) break;
    value = value * base + digit;
  }
  // Negation wraps: "-1" gives 4294967295.
  return negative ? 0u - value : value;
}

}  // namespace kiv::platform::ini
