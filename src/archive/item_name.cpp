#include "archive/item_name.h"

#include "platform/utf8.h"

namespace kiv::archive {

namespace {

bool StartsWith(const WString& text, std::u16string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (text[i] != static_cast<WChar>(prefix[i])) return false;
  }
  return true;
}

// Position just after the first occurrence of `needle`, or npos.
std::size_t EndOfFirst(const WString& text, std::u16string_view needle) {
  if (text.size() < needle.size()) return WString::npos;
  for (std::size_t at = 0; at + needle.size() <= text.size(); ++at) {
    bool match = true;
    for (std::size_t i = 0; i < needle.size() && match; ++i) match = text[at + i] == static_cast<WChar>(needle[i]);
    if (match) return at + needle.size();
  }
  return WString::npos;
}

// One step of sanitising; false when no rule applies.
bool DropUnsafePrefix(WString& name) {
  if (name.size() >= 2 && name[1] == ':') {
    name.erase(0, 2);
    return true;
  }
  if (!name.empty() && IsPathSeparator(name[0])) {
    name.erase(0, 1);
    return true;
  }
  for (std::u16string_view segment : {u"\\..\\", u"\\../", u"/../", u"/..\\"}) {
    const std::size_t end = EndOfFirst(name, segment);
    if (end != WString::npos) {
      name.erase(0, end);
      return true;
    }
  }
  if (StartsWith(name, u"../") || StartsWith(name, u"..\\")) {
    name.erase(0, 3);
    return true;
  }
  return false;
}

WChar AsciiUpper(WChar unit) { return unit >= 'a' && unit <= 'z' ? static_cast<WChar>(unit - 'a' + 'A') : unit; }

bool EqualsUpper(WStringView text, std::u16string_view upper) {
  if (text.size() != upper.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (AsciiUpper(text[i]) != static_cast<WChar>(upper[i])) return false;
  }
  return true;
}

// Windows strips trailing dots and spaces from a component, so ".. " and
// "..." climb as ".." does; a lone "." stays where it is.
bool ClimbsUp(WStringView component) {
  std::size_t end = component.size();
  while (end > 0 && (component[end - 1] == '.' || component[end - 1] == ' ')) --end;
  return end == 0 && !component.empty() && component != WStringView(KIV_WTEXT("."));
}

bool IsDeviceName(WStringView component) {
  // The device is named by the part before the first dot, trailing spaces
  // dropped: "nul.txt" and "COM1 .log" are devices too.
  const std::size_t dot = component.find('.');
  WStringView base = component.substr(0, dot);
  while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
  for (std::u16string_view device : {u"CON", u"PRN", u"AUX", u"NUL", u"CONIN$", u"CONOUT$"}) {
    if (EqualsUpper(base, device)) return true;
  }
  if (base.size() != 4) return false;
  const WStringView prefix = base.substr(0, 3);
  if (!EqualsUpper(prefix, u"COM") && !EqualsUpper(prefix, u"LPT")) return false;
  const WChar digit = base[3];
  // Windows also takes the superscript digits one to three.
  return (digit >= '1' && digit <= '9') || digit == 0x00B9 || digit == 0x00B2 || digit == 0x00B3;
}

}  // namespace

WString DecodeItemName(std::string_view bytes) {
  const std::size_t nul = bytes.find('\0');
  if (nul != std::string_view::npos) bytes = bytes.substr(0, nul);
  return platform::Utf8ToUtf16(bytes);
}

WString SanitizeItemName(WString name) {
  while (DropUnsafePrefix(name)) {
  }
  return name;
}

bool IsRefusedItemName(WStringView name) {
  if (name.find(':') != WStringView::npos) return true;
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = start;
    while (end < name.size() && !IsPathSeparator(name[end])) ++end;
    const WStringView component = name.substr(start, end - start);
    if (ClimbsUp(component) || IsDeviceName(component)) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace kiv::archive
