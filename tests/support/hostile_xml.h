// XML texts that would have TinyXML recurse until the stack ends, or spend
// seconds on one element, hidden from anything that only imitates its markup.
#ifndef KIV_TEST_SUPPORT_HOSTILE_XML_H
#define KIV_TEST_SUPPORT_HOSTILE_XML_H

#include <string>
#include <vector>

namespace kiv::test {

struct HostileXml {
  const char* name;
  std::string text;
};

inline std::string Repeated(const std::string& piece, int times) {
  std::string text;
  text.reserve(piece.size() * static_cast<std::size_t>(times));
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

// `root` opens each text; the rest is the same for data files and lists.
inline std::vector<HostileXml> HostileXmlTexts(const std::string& root) {
  std::string crowded = "<" + root;
  for (int i = 0; i < 20000; ++i) crowded += " a" + std::to_string(i) + "=\"\"";
  return {
      // 0x7F starts an element name, as every byte from 0x7F up does.
      {"names starting with 0x7F", "<" + root + " version=\"1\">" + Repeated("<\x7F>", 200000)},
      // In UTF-8 mode (a declaration without an encoding, or a byte order
      // mark) the lead byte 0xC2 takes a's closing quote with it: b's
      // opening quote closes a, and what looks like b's value is markup.
      {"UTF-8 lead byte hiding a quote",
       "<?xml version=\"1.0\"?><" + root + " a=\"\xC2\" b=\">" + Repeated("<c>", 200000)},
      {"byte order mark and a lead byte",
       "\xEF\xBB\xBF<" + root + " a=\"\xC2\" b=\">" + Repeated("<c>", 200000)},
      {"20,000 attributes on one element", crowded + ">"},
  };
}

// Texts that a parser following the C runtime's locale of the host would
// nest without end; read by the "C" locale's classes of bytes, as the
// library reads them in every locale, they end in an error at the first
// element below `root`.
inline std::vector<HostileXml> LocaleHostileXmlTexts(const std::string& root) {
  return {
      // Under ".1252" or "German_Germany.1252" 0xA0 is white space: each tag
      // would close an element that holds the next.
      {"no-break space closing a tag", "<" + root + ">" + Repeated("<a b='1'\xA0>", 100000)},
      // Under a Turkish locale tolower('I') is not 'i': "ENCODING" would not
      // name the encoding, and the parser would read in UTF-8 mode, where
      // 0xC2 takes a's closing quote with it.
      {"declared encoding in capitals",
       "<?xml version=\"1.0\" ENCODING=\"ISO-8859-1\"?><" + root + " a=\"\xC2\" b=\">" + Repeated("<c>", 200000)},
  };
}

}  // namespace kiv::test

#endif
