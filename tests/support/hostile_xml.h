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

}  // namespace kiv::test

#endif
