// The list file as a document: opening it for one list element, writing it
// back whole, its "Count", and finding item elements by name.
#ifndef KIV_DOWNLOADS_LIST_DOCUMENT_H
#define KIV_DOWNLOADS_LIST_DOCUMENT_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "encoding/tinyxml.h"
#include "platform/wide.h"

namespace kiv::downloads {

struct ListDocument {
  std::unique_ptr<TiXmlDocument> document;
  const char* list_name = nullptr;
  TiXmlElement* list = nullptr;  // the list element, inside `document`
  // TinyXML reads a document declared UTF-8 (or with a byte order mark)
  // stepping over whole UTF-8 sequences, but writes any bytes: ANSI text in
  // such a file, or bytes it read one by one, can print as a text that no
  // longer parses. Such a document is parsed again before it is written.
  bool read_as_utf8 = false;
  // The bytes of a file that exists but did not parse: kept beside it as
  // path + ".bad" before a new document replaces it.
  std::optional<std::string> unparsable;
};

// Reads and parses the file at `path` and finds (or appends, with "Count"
// "0") the root's first child element named `list_name`; the root is the
// document's first element. A missing, empty or unparsable file gives a new
// document: the "gb2312" declaration and a "KivInfo" root. Nothing when the
// file exists but cannot be read, or parses without any element.
std::optional<ListDocument> OpenListDocument(const WChar* path, const char* list_name);

// Writes the document to `path` as one atomic replacement, after keeping an
// unparsable old file as path + ".bad". False when either write failed, or
// the text would not parse back to the same list; the list file is then as
// it was.
bool WriteListDocument(const ListDocument& list_document, const WChar* path);

// CR LF and a lone CR become LF, as TinyXML's LoadFile does before parsing.
void NormaliseLineEnds(std::string& text);

// "Count" of the list element: read as a "%d" scan reads it (absent or not a
// number: 0) and written with "%d".
std::int32_t ReadCount(const TiXmlElement& list);
void WriteCount(TiXmlElement& list, std::int32_t count);

// Numbers in attribute texts, read as the C runtime's conversions read them
// (leading white space, a sign, the digits up to the first other character;
// no number gives 0) but never depending on the C locale.
std::int32_t ParseInt32(const char* text);
std::uint32_t ParseUint32(const char* text);
std::uint64_t ParseUint64(const char* text);
float ParseFloat(const char* text);
// "%.2f" of the value widened to double.
std::string FormatSpeed(float value);

// The list element's first child element of a name, for many lookups in
// one call: an index built once instead of a scan per lookup. Few lookups
// scan. Keeps TinyXML's first-match order while elements are added at the
// end and removed.
class ChildElementIndex {
 public:
  ChildElementIndex(TiXmlElement& list, std::size_t expected_lookups);

  TiXmlElement* First(const std::string& name);
  // `element` was just appended to the list element.
  void Appended(TiXmlElement* element);
  // Unlinks and destroys `element`, which First returned.
  void RemoveFirst(TiXmlElement* element);

 private:
  struct Chain {
    TiXmlElement* first;
    TiXmlElement* last;
  };

  TiXmlElement& list_;
  bool indexed_;
  std::unordered_map<std::string_view, Chain> chains_;
  // The next element of the same name, for names that occur more than once.
  std::unordered_map<TiXmlElement*, TiXmlElement*> next_same_;
};

}  // namespace kiv::downloads

#endif
