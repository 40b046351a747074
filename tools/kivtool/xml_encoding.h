// The encoding an XML text's declaration names, against the bytes the text
// holds. The library hands the data files' texts to its host through the
// host's ANSI code page, whatever the declaration says: a file written in
// UTF-8 under a "gb2312" declaration shows garbled on a host whose code
// page is 936, and the makers of the files only see it there.
#ifndef KIV_TOOLS_KIVTOOL_XML_ENCODING_H
#define KIV_TOOLS_KIVTOOL_XML_ENCODING_H

#include <optional>
#include <string>
#include <string_view>

namespace kiv::tool {

// The value of the declaration's encoding attribute, as written; nothing
// when the text has no declaration or the declaration no encoding.
std::optional<std::string> DeclaredEncoding(std::string_view xml);

// Why the bytes do not match the declared encoding; nothing when they do,
// when the text is ASCII, or names no encoding the tool knows.
std::optional<std::string> EncodingMismatch(std::string_view xml);

// The name a declaration gives a code page (936: "gb2312"); nothing for a
// code page the tool knows no name for.
std::optional<std::string_view> EncodingName(unsigned code_page);

// A UTF-8 text (its leading byte order marks are dropped) in the code page,
// its declaration naming that code page (added when it has none). On
// failure, `error` says why: not UTF-8, or a character the code page lacks.
std::optional<std::string> ConvertFromUtf8(std::string_view xml, unsigned code_page, std::string& error);

}  // namespace kiv::tool

#endif
