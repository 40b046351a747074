#include "encoding/xml_shape.h"

#include <algorithm>
#include <string>
#include <unordered_set>
#include <vector>

#include "common/c_locale_ctype.h"

namespace kiv::encoding {

namespace {

// A position in the text; kNull stands for TinyXML's null pointer, which its
// functions return for "stop here" (an error, or the end of the text inside
// a construct).
using Pos = std::size_t;
constexpr Pos kNull = static_cast<Pos>(-1);

// TinyXML's classes of bytes: the "C" locale's, to which its sources are
// bound whatever locale the host's process runs in (common/tinyxml_c_locale.h).
using ctype::IsAlpha;
using ctype::IsDigit;
using ctype::IsSpace;
using ctype::IsXDigit;
using ctype::ToLower;

// Every byte from 127 up is a letter to TinyXML, 0x7F included.
bool StartsName(unsigned char c) { return c >= 127 || IsAlpha(c) || c == '_'; }
bool ContinuesName(unsigned char c) {
  return c >= 127 || IsAlpha(c) || IsDigit(c) || c == '_' || c == '-' || c == '.' || c == ':';
}

// How many bytes TinyXML steps over from a lead byte in UTF-8 mode, whatever
// follows it: even a terminator.
std::size_t Utf8Step(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 1;
}

enum class Encoding { kUnknown, kLegacy, kUtf8 };
enum class Node { kNone, kDeclaration, kComment, kCData, kUnknown, kElement };

struct StartTag {
  Pos end = kNull;  // after "/>" or '>'
  std::string_view name;
  bool empty = false;
};

class ShapeWalk {
 public:
  ShapeWalk(std::string_view text, XmlShape stop_above)
      : text_(text.substr(0, text.find('\0'))), stop_above_(stop_above) {}

  XmlShape Run() {
    if (At(0) == 0) return shape_;
    if (At(0) == 0xEF && At(1) == 0xBB && At(2) == 0xBF) encoding_ = Encoding::kUtf8;
    Pos p = SkipWhiteSpace(0);
    while (!Ends(p) && !stopped_) {
      const Node node = Identify(p);
      if (node == Node::kNone) break;
      if (node == Node::kElement) {
        p = ElementTree(p);
      } else if (node == Node::kDeclaration) {
        std::string declared;
        p = Declaration(p, &declared);
        if (encoding_ == Encoding::kUnknown) DecideEncoding(declared);
      } else {
        p = Leaf(node, p);
      }
      p = SkipWhiteSpace(p);
    }
    return shape_;
  }

 private:
  // The text stops at its terminator; TinyXML may step past it inside a
  // multi-byte character and then reads zeros (the parse buffer is padded).
  unsigned char At(Pos p) const { return p < text_.size() ? static_cast<unsigned char>(text_[p]) : 0; }
  // TinyXML's "!p || !*p".
  bool Ends(Pos p) const { return p == kNull || At(p) == 0; }

  bool Utf8() const { return encoding_ == Encoding::kUtf8; }

  // TiXmlBase::StringEqual: `tag` is a prefix of the text at p.
  bool StartsWith(Pos p, std::string_view tag, bool ignore_case = false) const {
    if (Ends(p)) return false;
    for (std::size_t i = 0; i < tag.size(); ++i) {
      const unsigned char c = At(p + i);
      const auto t = static_cast<unsigned char>(tag[i]);
      if (ignore_case ? ToLower(c) != ToLower(t) : c != t) return false;
    }
    return true;
  }

  // UTF-8 mode also skips byte order marks (and EF BF BE, EF BF BF) as white.
  Pos SkipWhiteSpace(Pos p) const {
    if (Ends(p)) return kNull;
    while (At(p) != 0) {
      if (Utf8() && At(p) == 0xEF &&
          ((At(p + 1) == 0xBB && At(p + 2) == 0xBF) || (At(p + 1) == 0xBF && (At(p + 2) == 0xBE || At(p + 2) == 0xBF)))) {
        p += 3;
      } else if (IsSpace(At(p))) {
        ++p;
      } else {
        break;
      }
    }
    return p;
  }

  Pos ReadName(Pos p, std::string_view* name) const {
    if (Ends(p) || !StartsName(At(p))) return kNull;
    const Pos start = p;
    while (ContinuesName(At(p))) ++p;
    *name = text_.substr(start, p - start);
    return p;
  }

  // TiXmlBase::GetEntity, from a '&'. Character references are found by the
  // next ';' and read backwards to the 'x' or '#', so whatever lies between
  // the reference's start and a later 'x' is stepped over unread.
  Pos Entity(Pos p, std::string* value) const {
    if (At(p + 1) == '#' && At(p + 2) != 0) {
      const bool hex = At(p + 2) == 'x';
      if (hex && At(p + 3) == 0) return kNull;
      const Pos semicolon = text_.find(';', p + (hex ? 3 : 2));
      if (semicolon == std::string_view::npos) return kNull;
      std::uint32_t code = 0;
      std::uint32_t weight = 1;
      for (Pos q = semicolon - 1; At(q) != (hex ? 'x' : '#'); --q) {
        const unsigned char c = At(q);
        if (hex ? !IsXDigit(c) : !IsDigit(c)) return kNull;
        const std::uint32_t digit = IsDigit(c) ? c - '0' : ToLower(c) - 'a' + 10u;
        code += weight * digit;
        weight *= hex ? 16 : 10;
      }
      // Values are only read back outside UTF-8 mode, where the reference
      // gives its low byte.
      if (value != nullptr) value->push_back(static_cast<char>(code));
      return semicolon + 1;
    }
    static constexpr struct {
      std::string_view text;
      char value;
    } kEntities[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    for (const auto& entity : kEntities) {
      if (text_.compare(p, entity.text.size(), entity.text) == 0) {
        if (value != nullptr) value->push_back(entity.value);
        return p + entity.text.size();
      }
    }
    return p + 1;  // an unknown '&' is dropped
  }

  // TiXmlBase::GetChar.
  Pos Char(Pos p, std::string* value) const {
    const std::size_t step = Utf8() ? Utf8Step(At(p)) : 1;
    if (step == 1) {
      if (At(p) == '&') return Entity(p, value);
      if (value != nullptr) value->push_back(static_cast<char>(At(p)));
      return p + 1;
    }
    return p + step;
  }

  // TiXmlBase::ReadText with white space condensed (TinyXML's default, which
  // nothing in the library changes): past `end_tag`, or null at the text's end.
  Pos ReadText(Pos p, bool trim, std::string_view end_tag, std::string* value) const {
    if (trim) p = SkipWhiteSpace(p);
    while (!Ends(p) && !StartsWith(p, end_tag)) p = trim && IsSpace(At(p)) ? p + 1 : Char(p, value);
    if (!Ends(p)) p += end_tag.size();
    return Ends(p) ? kNull : p;
  }

  // TiXmlAttribute::Parse.
  Pos Attribute(Pos p, std::string_view* name, std::string* value) const {
    if (value != nullptr) value->clear();
    p = SkipWhiteSpace(p);
    if (Ends(p)) return kNull;
    p = ReadName(p, name);
    if (Ends(p)) return kNull;
    p = SkipWhiteSpace(p);
    if (Ends(p) || At(p) != '=') return kNull;
    p = SkipWhiteSpace(p + 1);
    if (Ends(p)) return kNull;
    if (At(p) == '\'' || At(p) == '"') {
      const char quote = static_cast<char>(At(p));
      return ReadText(p + 1, false, std::string_view(&quote, 1), value);
    }
    while (!Ends(p) && !IsSpace(At(p)) && At(p) != '/' && At(p) != '>') {
      if (At(p) == '\'' || At(p) == '"') return kNull;
      if (value != nullptr) value->push_back(static_cast<char>(At(p)));
      ++p;
    }
    return p;
  }

  // TiXmlNode::Identify.
  Node Identify(Pos p) const {
    p = SkipWhiteSpace(p);
    if (Ends(p) || At(p) != '<') return Node::kNone;
    if (StartsWith(p, "<?xml", true)) return Node::kDeclaration;
    if (StartsWith(p, "<!--")) return Node::kComment;
    if (StartsWith(p, "<![CDATA[")) return Node::kCData;
    if (StartsWith(p, "<!")) return Node::kUnknown;
    if (StartsName(At(p + 1))) return Node::kElement;
    return Node::kUnknown;
  }

  // TiXmlDeclaration::Parse; `declared` gets the encoding attribute's value.
  Pos Declaration(Pos p, std::string* declared) const {
    p = SkipWhiteSpace(p);
    if (Ends(p) || !StartsWith(p, "<?xml", true)) return kNull;
    p += 5;
    std::string_view name;
    std::string ignored;
    while (!Ends(p)) {
      if (At(p) == '>') return p + 1;
      p = SkipWhiteSpace(p);
      if (Ends(p)) break;
      if (StartsWith(p, "version", true) || StartsWith(p, "standalone", true)) {
        p = Attribute(p, &name, &ignored);
      } else if (StartsWith(p, "encoding", true)) {
        p = Attribute(p, &name, declared);
      } else {
        while (!Ends(p) && At(p) != '>' && !IsSpace(At(p))) ++p;
      }
    }
    return kNull;
  }

  // The first declaration of the document decides the encoding, by its
  // encoding as a C string (a reference to 0 ends it).
  void DecideEncoding(const std::string& declared) {
    const std::string_view name(declared.c_str());
    const auto starts = [&](std::string_view prefix) {
      if (name.size() < prefix.size()) return false;
      for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (ToLower(static_cast<unsigned char>(name[i])) != ToLower(static_cast<unsigned char>(prefix[i]))) {
          return false;
        }
      }
      return true;
    };
    encoding_ = name.empty() || starts("UTF-8") || starts("UTF8") ? Encoding::kUtf8 : Encoding::kLegacy;
  }

  // Comments, CDATA sections, unknown markup and declarations inside elements.
  Pos Leaf(Node node, Pos p) const {
    switch (node) {
      case Node::kDeclaration: {
        std::string ignored;
        return Declaration(p, &ignored);
      }
      case Node::kComment:
        p = SkipWhiteSpace(p) + 4;
        while (At(p) != 0 && !StartsWith(p, "-->")) ++p;
        return At(p) != 0 ? p + 3 : p;
      case Node::kCData:
        p += 9;
        while (At(p) != 0 && !StartsWith(p, "]]>")) ++p;
        return ReadText(p, false, "]]>", nullptr);
      case Node::kUnknown:
        p = SkipWhiteSpace(p) + 1;
        while (At(p) != 0 && At(p) != '>') ++p;
        return At(p) == '>' ? p + 1 : p;
      case Node::kNone:
      case Node::kElement:
        break;
    }
    return kNull;
  }

  // Element text up to the next '<' (TiXmlText::Parse); at the '<'.
  Pos Text(Pos p) const {
    p = ReadText(p, true, "<", nullptr);
    return Ends(p) ? kNull : p - 1;
  }

  // TiXmlElement::Parse up to the end of the start tag.
  StartTag ReadStartTag(Pos p) {
    StartTag tag;
    p = SkipWhiteSpace(p);
    if (Ends(p) || At(p) != '<') return tag;
    p = ReadName(SkipWhiteSpace(p + 1), &tag.name);
    if (Ends(p)) return tag;
    names_.clear();
    while (!Ends(p)) {
      p = SkipWhiteSpace(p);
      if (Ends(p)) return tag;
      if (At(p) == '/') {
        if (At(p + 1) == '>') {
          tag.end = p + 2;
          tag.empty = true;
        }
        return tag;
      }
      if (At(p) == '>') {
        tag.end = p + 1;
        return tag;
      }
      std::string_view name;
      p = Attribute(p, &name, nullptr);
      if (Ends(p) || !AddAttributeName(name)) return tag;
      if (names_.size() > shape_.attributes) {
        shape_.attributes = names_.size();
        if (shape_.attributes > stop_above_.attributes) {
          stopped_ = true;
          return tag;
        }
      }
    }
    return tag;
  }

  // False for a name the element already has: TinyXML stops there.
  bool AddAttributeName(std::string_view name) {
    constexpr std::size_t kScanned = 16;
    if (names_.size() < kScanned) {
      if (std::find(names_.begin(), names_.end(), name) != names_.end()) return false;
    } else {
      if (names_.size() == kScanned) {
        indexed_names_.clear();
        indexed_names_.insert(names_.begin(), names_.end());
      }
      if (!indexed_names_.insert(name).second) return false;
    }
    names_.push_back(name);
    return true;
  }

  // An element and everything inside it, from its '<': TinyXML's recursion
  // through TiXmlElement::Parse and ReadValue, with the open elements on a
  // stack of their names. Any error ends the whole parse, as it does in
  // TinyXML, where it unwinds every level.
  Pos ElementTree(Pos p) {
    std::vector<std::string_view> open;
    for (;;) {
      // TinyXML has made this element and links it even if it fails.
      if (open.size() + 1 > shape_.depth) {
        shape_.depth = open.size() + 1;
        if (shape_.depth > stop_above_.depth) stopped_ = true;
      }
      if (stopped_) return kNull;
      const StartTag tag = ReadStartTag(p);
      if (tag.end == kNull) return kNull;
      p = tag.end;
      if (!tag.empty) {
        open.push_back(tag.name);
      } else if (open.empty()) {
        return p;
      }
      // The content of the innermost open element (ReadValue), up to a
      // child element or an end tag.
      for (;;) {
        p = SkipWhiteSpace(p);
        Node node = Node::kNone;
        while (!Ends(p)) {
          if (At(p) != '<') {
            p = Text(p);
          } else if (StartsWith(p, "</")) {
            break;
          } else {
            node = Identify(p);
            if (node == Node::kElement) break;
            p = Leaf(node, p);
          }
          p = SkipWhiteSpace(p);
        }
        if (node == Node::kElement) break;
        if (Ends(p)) return kNull;
        const std::string_view name = open.back();
        if (!StartsWith(p + 2, name)) return kNull;
        p = SkipWhiteSpace(p + 2 + name.size());
        if (Ends(p) || At(p) != '>') return kNull;
        ++p;
        open.pop_back();
        if (open.empty()) return p;
      }
    }
  }

  std::string_view text_;
  XmlShape stop_above_;
  Encoding encoding_ = Encoding::kUnknown;
  XmlShape shape_;
  bool stopped_ = false;
  std::vector<std::string_view> names_;
  std::unordered_set<std::string_view> indexed_names_;
};

}  // namespace

XmlShape MeasureXmlShape(std::string_view text, XmlShape stop_above) { return ShapeWalk(text, stop_above).Run(); }

}  // namespace kiv::encoding
