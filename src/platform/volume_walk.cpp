/*
 * Splits a Windows path, by its text alone, into a root and the rest, and climbs one folder at a
 * time. RootOf handles the "\\?\" and "\\.\" prefixes, UNC shares, drive letters and a leading
 * separator. FolderAbove uses the root's length as a floor, so trimming never cuts into the root.
 */
#include "platform/volume_walk.h"

#include "common/c_locale_ctype.h"

namespace kiv::platform {

namespace {

bool IsSeparator(WChar unit) { return unit == '\\' || unit == '/'; }

bool IsDriveLetter(WChar unit) { return ctype::IsAlpha(unit); }

// Past `components` components that follow `from`, each with its separator
// when there is one.
std::size_t PastComponents(WStringView path, std::size_t from, int components) {
  std::size_t at = from;
  for (int i = 0; i < components && at < path.size(); ++i) {
    while (at < path.size() && !IsSeparator(path[at])) ++at;
    if (at < path.size()) ++at;
  }
  return at;
}

std::size_t DriveRootLength(WStringView path, std::size_t from) {
  // Gives `from` back when there is no drive: "C:x" gives 2, "C:\x" gives 3, and starting at 4 in
  // "\\?\C:\" gives 7.
  if (path.size() < from + 2 || !IsDriveLetter(path[from]) || path[from + 1] != ':') return from;
  return path.size() > from + 2 && IsSeparator(path[from + 2]) ? from + 3 : from + 2;
}

bool StartsWithCaseless(WStringView text, std::size_t from, std::string_view ascii_upper) {
  if (text.size() < from + ascii_upper.size()) return false;
  for (std::size_t i = 0; i < ascii_upper.size(); ++i) {
    const WChar unit = text[from + i];
    // A separator in the pattern accepts either separator; every other unit is upper-cased and
    // compared with the pattern.
    if (IsSeparator(ascii_upper[i]) ? !IsSeparator(unit) : ctype::ToUpper(unit) != ascii_upper[i]) return false;
  }
  return true;
}

}  // namespace

WindowsRoot RootOf(WStringView path) {
  std::size_t share_from = 0;
  if (path.size() >= 4 && IsSeparator(path[0]) && IsSeparator(path[1]) && (path[2] == '?' || path[2] == '.') &&
      IsSeparator(path[3])) {
    // "\\?\UNC\server\share\", "\\?\C:\", or a device name as a whole.
    if (StartsWithCaseless(path, 4, "UNC\\")) {
      share_from = 8;
    } else {
      const std::size_t drive = DriveRootLength(path, 4);
      // With no drive after the prefix, the first component is the root: "\\.\PIPE\x" gives 9.
      return {drive > 4 ? drive : PastComponents(path, 4, 1), false};
    }
  } else if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
    share_from = 2;
  } else {
    return {!path.empty() && IsSeparator(path[0]) ? 1 : DriveRootLength(path, 0), false};
  }
  const std::size_t server_end = PastComponents(path, share_from, 1);
  const std::size_t length = PastComponents(path, share_from, 2);
  // "\\server\share": the server ends at 9 and the share at 14 with no separator, so the root
  // lacks it; "\\server" alone names no share and gives 8.
  const bool share_named = server_end < length && server_end > share_from + 1;
  return {length, share_named && !IsSeparator(path[length - 1])};
}

std::optional<WString> FolderAbove(WStringView path) {
  const WindowsRoot root = RootOf(path);
  if (root.length >= path.size()) {
    if (root.lacks_separator) return WString(path) + WChar('\\');
    return std::nullopt;
  }
  // Drops the trailing separators, then the last component, then the separators before it, never
  // going below the root: "C:\a\b\" gives "C:\a", "C:\a" gives "C:\" and "a" gives "".
  std::size_t end = path.size();
  while (end > root.length && IsSeparator(path[end - 1])) --end;
  while (end > root.length && !IsSeparator(path[end - 1])) --end;
  while (end > root.length && IsSeparator(path[end - 1])) --end;
  return WString(path.substr(0, end));
}

}  // namespace kiv::platform
