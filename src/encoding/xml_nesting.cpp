#include "encoding/xml_nesting.h"

namespace kiv::encoding {

namespace {

class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}

  bool AtEnd() const { return pos_ >= text_.size(); }
  bool StartsWith(std::string_view prefix) const { return text_.substr(pos_, prefix.size()) == prefix; }
  bool StartsWithIgnoringCase(std::string_view prefix) const {
    if (text_.size() - pos_ < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
      char c = text_[pos_ + i];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      if (c != prefix[i]) return false;
    }
    return true;
  }
  char Peek(std::size_t ahead = 0) const { return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : '\0'; }
  void Advance(std::size_t count = 1) { pos_ += count; }
  // Moves past the next `terminator`, or to the end.
  void SkipPast(std::string_view terminator) {
    std::size_t found = text_.find(terminator, pos_);
    pos_ = found == std::string_view::npos ? text_.size() : found + terminator.size();
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

// TinyXML takes '<' followed by a letter (any byte from 0x80 up counts as
// one) or '_' as the start of an element.
bool StartsElementName(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || byte == '_' || byte >= 0x80;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

enum class TagEnd { kOpen, kEmpty, kParserStops };

// From just after "<name": attributes up to '>' or "/>". Quotes count only
// where TinyXML reads a quoted value, after '='.
TagEnd ScanTag(Scanner& s) {
  while (!s.AtEnd()) {
    const char c = s.Peek();
    if (c == '>') {
      s.Advance();
      return TagEnd::kOpen;
    }
    if (c == '/') {
      if (s.Peek(1) != '>') return TagEnd::kParserStops;
      s.Advance(2);
      return TagEnd::kEmpty;
    }
    s.Advance();
    if (c == '=') {
      while (IsSpace(s.Peek())) s.Advance();
      const char quote = s.Peek();
      if (quote == '"' || quote == '\'') {
        s.Advance();
        s.SkipPast(std::string_view(&quote, 1));
      }
    }
  }
  return TagEnd::kParserStops;
}

}  // namespace

std::size_t XmlNestingDepth(std::string_view text, std::size_t stop_above) {
  Scanner s(text);
  std::size_t depth = 0;
  std::size_t deepest = 0;
  while (!s.AtEnd()) {
    if (s.Peek() != '<') {
      s.Advance();
      continue;
    }
    if (s.StartsWithIgnoringCase("<?xml")) {
      s.SkipPast(">");
    } else if (s.StartsWith("<!--")) {
      s.SkipPast("-->");
    } else if (s.StartsWith("<![CDATA[")) {
      s.SkipPast("]]>");
    } else if (s.StartsWith("</")) {
      if (depth > 0) --depth;
      s.SkipPast(">");
    } else if (StartsElementName(s.Peek(1))) {
      s.Advance();
      const TagEnd end = ScanTag(s);
      if (end == TagEnd::kParserStops) break;
      if (end == TagEnd::kOpen && ++depth > deepest) {
        deepest = depth;
        if (deepest > stop_above) break;
      }
    } else {
      s.SkipPast(">");  // "<!...>", "<?...>" and anything else TinyXML keeps as unknown
    }
  }
  return deepest;
}

}  // namespace kiv::encoding
