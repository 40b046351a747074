// The "C" locale's classes of bytes, whatever locale the process runs in.
// The C runtime's isspace, isalpha and tolower follow the process's locale,
// which on Windows is one for the whole process (msvcrt.dll's) and any module
// of the host may set: under ".1252" or "German_Germany.1252" isspace(0xA0)
// is true, under a Turkish locale tolower('I') is not 'i'. The library parses
// and writes its files by these instead, TinyXML included
// (tinyxml_c_locale.h), so that its files mean the same in every host.
// Arguments are as <ctype.h> takes them: an unsigned char's value, or EOF.
#ifndef KIV_COMMON_C_LOCALE_CTYPE_H
#define KIV_COMMON_C_LOCALE_CTYPE_H

namespace kiv::ctype {

constexpr int IsSpace(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
constexpr int IsUpper(int c) { return c >= 'A' && c <= 'Z'; }
constexpr int IsLower(int c) { return c >= 'a' && c <= 'z'; }
constexpr int IsAlpha(int c) { return IsUpper(c) || IsLower(c); }
constexpr int IsDigit(int c) { return c >= '0' && c <= '9'; }
constexpr int IsAlnum(int c) { return IsAlpha(c) || IsDigit(c); }
constexpr int IsXDigit(int c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
constexpr int ToLower(int c) { return IsUpper(c) ? c - 'A' + 'a' : c; }
constexpr int ToUpper(int c) { return IsLower(c) ? c - 'a' + 'A' : c; }

}  // namespace kiv::ctype

#endif
