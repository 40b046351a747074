// The INI keeper: the private-profile rules of Windows for systems that lack
// them. A file is a list of sections, each a list of lines; a line is a name
// with or without a value ("name=value" or a line with no '='). Lines before
// the first section header belong to an unnamed section, the empty name's.
// Comments are kept as lines without a value, in place; blank lines go.
#ifndef KIV_PLATFORM_INI_KEEPER_H
#define KIV_PLATFORM_INI_KEEPER_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/wide.h"

namespace kiv::platform::ini {

// How the file's text was stored; a rewrite keeps it. A new file is UTF-8
// without a byte order mark (the part the ANSI code page plays on POSIX).
enum class TextEncoding { kUtf8, kUtf8WithMark, kUtf16Le };

struct Line {
  WString name;
  std::optional<WString> value;
};

struct Section {
  WString name;
  std::vector<Line> lines;
};

class Document {
 public:
  static Document Parse(std::string_view bytes);
  std::string Serialize() const;

  // The value of the first line named `key` in the first section named
  // `section` (names trimmed, compared without regard to case); null when
  // there is none or the line has no value.
  const WString* Find(WStringView section, WStringView key) const;

  // The names as GetPrivateProfileString lists them for a null section or
  // key: each name terminated, the list closed by a second terminator, cut
  // to `size` units. Returns the units written before the final terminator.
  std::size_t ListSectionNames(WChar* buffer, std::size_t size) const;
  std::size_t ListKeyNames(WStringView section, WChar* buffer, std::size_t size) const;
  bool HasSection(WStringView section) const;

  // Each returns whether the document changed.
  bool Set(WStringView section, WStringView key, WStringView value);
  bool RemoveKey(WStringView section, WStringView key);
  bool RemoveSection(WStringView section);

  TextEncoding encoding() const { return encoding_; }

 private:
  Section* FindSection(WStringView trimmed);
  const Section* FindSection(WStringView trimmed) const;

  std::vector<Section> sections_;
  TextEncoding encoding_ = TextEncoding::kUtf8;
};

// Surrounding (or leading) white space removed.
WStringView Trim(WStringView text);
WStringView TrimStart(WStringView text);

// Copies a value as the profile functions return it: a value that starts and
// ends with the same quote (' or ") loses both; at most size - 1 units and a
// terminator. Returns the units written before the terminator. `size` > 0.
std::size_t CopyValue(WStringView value, WChar* buffer, std::size_t size);

// A value read as an integer: white space, a sign, then digits (a 0x, 0o or
// 0b prefix chooses base 16, 8 or 2), up to the first other character,
// wrapping modulo 2^32.
std::uint32_t ParseInteger(WStringView text);

}  // namespace kiv::platform::ini

#endif
