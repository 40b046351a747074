/*
 * Stores the download list and the history list in one list element of an XML file, driven by a
 * table per family that maps attribute names to record members. Save checks every key, opens the
 * document with OpenListDocument, finds each record's element through ChildElementIndex, creates
 * missing elements with the `created` attributes, rewrites the `refreshed` ones, and moves "Count"
 * by the number added before WriteListDocument writes the whole document back. Remove destroys the
 * first element of each key and lowers "Count" once per removal. Load turns every child element
 * into a record whose key is the element name. Wide text goes through the thread's ANSI code page
 * both ways, so a key written by Save is found again by Remove and Load.
 */
#include "downloads/list_files.h"

#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "downloads/element_name.h"
#include "downloads/list_document.h"
#include "platform/platform.h"

namespace kiv::downloads {

namespace {

using platform::CodePage;

// One stored attribute: its name and the record member it holds.
template <typename Record>
struct Attribute {
  const char* name;
  // The member is reached through a function pointer that returns a reference to it, and the type
  // of that reference decides the text conversion in WriteAttribute and ReadAttribute. The unary +
  // in the tables turns each captureless lambda into a plain function pointer, which picks the
  // variant alternative.
  std::variant<WString& (*)(Record&), std::uint64_t& (*)(Record&), std::uint32_t& (*)(Record&),
               std::int32_t& (*)(Record&), float& (*)(Record&)>
      member;
};

template <typename Record>
struct ListFamily {
  const char* list_element;
  // The member whose ANSI text is the item element's name. It is not stored as an attribute.
  WString& (*key)(Record&);
  // Written when an item element is created, in this order.
  std::vector<Attribute<Record>> created;
  // Written by every save of the record, after `created` for a new element.
  std::vector<Attribute<Record>> refreshed;
};

const ListFamily<DownloadEntry>& DownloadFamily() {
  using R = DownloadEntry;
  // The table is built once, on the first call, and a function-local static is initialised only
  // once even when several threads call this first. The order of `created` is the order in which a
  // new element's attributes are written.
  static const ListFamily<R> family{
      "DownloadList",
      [](R& r) -> WString& { return r.FileInfo.Key; },
      {
          {"Crc32", +[](R& r) -> WString& { return r.FileInfo.Crc32; }},
          {"Url", +[](R& r) -> WString& { return r.FileInfo.Url; }},
          {"ImgUrl", +[](R& r) -> WString& { return r.FileInfo.ImgUrl; }},
          {"FileSize", +[](R& r) -> std::uint64_t& { return r.FileInfo.FileSize; }},
          {"FilePath", +[](R& r) -> WString& { return r.FileInfo.FilePath; }},
          {"ImgFilePath", +[](R& r) -> WString& { return r.ImgFilePath; }},
          {"StartTime", +[](R& r) -> std::uint32_t& { return r.StartTime; }},
      },
      {
          {"SustainedTime", +[](R& r) -> std::int32_t& { return r.SustainedTime; }},
          {"MaxDownloadSpeed", +[](R& r) -> float& { return r.MaxDownloadSpeed; }},
          {"MinDownloadSpeed", +[](R& r) -> float& { return r.MinDownloadSpeed; }},
      },
  };
  return family;
}

const ListFamily<FileEntry>& HistoryFamily() {
  using R = FileEntry;
  // The attribute names are the spellings stored in the files, and TinyXML matches attribute names
  // case-sensitively. The history list's "Filesize" therefore differs from the download list's
  // "FileSize", and changing either spelling would stop Load from finding stored values. With no
  // `refreshed` attributes, saving a history record whose element already exists changes nothing
  // in that element.
  static const ListFamily<R> family{
      "DownloadHistoryList",
      [](R& r) -> WString& { return r.Key; },
      {
          {"Filesize", +[](R& r) -> std::uint64_t& { return r.FileSize; }},
          {"FilePath", +[](R& r) -> WString& { return r.FilePath; }},
          {"DownloadedTime", +[](R& r) -> std::uint32_t& { return r.DownloadedTime; }},
          {"Crc32", +[](R& r) -> WString& { return r.Crc32; }},
          {"Url", +[](R& r) -> WString& { return r.Url; }},
          {"ImgUrl", +[](R& r) -> WString& { return r.ImgUrl; }},
      },
      {},
  };
  return family;
}

template <typename Record>
void WriteAttribute(TiXmlElement& element, const Attribute<Record>& attribute, Record& record) {
  // The visitor is instantiated once for each pointer type. Wide text is converted to ANSI, a
  // float goes through FormatSpeed (1.5f becomes "1.50"), and an integer goes through
  // std::to_string as plain decimal.
  std::visit(
      [&](auto member) {
        auto& value = member(record);
        using Value = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<Value, WString>) {
          element.SetAttribute(attribute.name, platform::WideToAnsi(value, CodePage::kThreadAnsi));
        } else if constexpr (std::is_same_v<Value, float>) {
          element.SetAttribute(attribute.name, FormatSpeed(value));
        } else {
          element.SetAttribute(attribute.name, std::to_string(value));
        }
      },
      attribute.member);
}

template <typename Record>
void ReadAttribute(const TiXmlElement& element, const Attribute<Record>& attribute, Record& record) {
  const char* text = element.Attribute(attribute.name);
  // An absent attribute leaves the member at its default: for example, MinDownloadSpeed stays
  // FLT_MAX and the numbers stay 0.
  if (text == nullptr) return;
  std::visit(
      [&](auto member) {
        auto& value = member(record);
        using Value = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<Value, WString>) {
          value = platform::AnsiToWide(text, CodePage::kThreadAnsi);
        } else if constexpr (std::is_same_v<Value, float>) {
          value = ParseFloat(text);
        } else if constexpr (std::is_same_v<Value, std::uint64_t>) {
          value = ParseUint64(text);
        } else if constexpr (std::is_same_v<Value, std::uint32_t>) {
          value = ParseUint32(text);
        } else {
          value = ParseInt32(text);
        }
      },
      attribute.member);
}

// The records' keys as element names, in list order (empty for an empty
// slot); nothing when one of them cannot be written as an element name.
template <typename Record>
std::optional<std::vector<std::string>> WritableNames(EntrySlots<Record>& list, const ListFamily<Record>& family) {
  // `names` is sized to the list so that name i belongs to slot i. An empty slot keeps an empty
  // name that is never looked up.
  std::vector<std::string> names(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (!list[i]) continue;
    names[i] = platform::WideToAnsi(family.key(*list[i]), CodePage::kThreadAnsi);
    // The first key that cannot be an element name refuses the whole list.
    if (!IsWritableElementName(names[i])) return std::nullopt;
  }
  return names;
}

template <typename Record>
bool Save(EntrySlots<Record>& list, const WChar* path, const ListFamily<Record>& family) {
  // A list with no slots is a success that leaves the file alone, even when the path is null.
  if (list.empty()) return true;
  if (path == nullptr) return false;
  // Every name is checked before the file is read: a refused list writes
  // nothing at all.
  auto names = WritableNames(list, family);
  if (!names) return false;
  auto opened = OpenListDocument(path, family.list_element);
  if (!opened) return false;
  TiXmlElement& list_element = *opened->list;
  // Passing the list size lets the index choose between a map and a plain scan.
  ChildElementIndex index(list_element, list.size());
  std::uint32_t added = 0;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (!list[i]) continue;
    Record& record = *list[i];
    // An existing element of the key is updated in place. Because Appended makes a new element
    // findable, two slots with the same key create one element and add one to the count.
    TiXmlElement* element = index.First((*names)[i]);
    if (element == nullptr) {
      // LinkEndChild takes ownership of the new element and puts it last, which is the order the
      // index assumes.
      element = list_element.LinkEndChild(new TiXmlElement((*names)[i]))->ToElement();
      index.Appended(element);
      ++added;
      for (const auto& attribute : family.created) WriteAttribute(*element, attribute, record);
    }
    for (const auto& attribute : family.refreshed) WriteAttribute(*element, attribute, record);
  }
  // "Count" is written only when something was added. For example, a stored "5" with 2 elements
  // added becomes "7". The sum is taken in unsigned arithmetic, so it wraps rather than
  // overflowing a signed value.
  if (added != 0) {
    // "Count" is the stored count moved by what was added; the children are
    // not counted.
    WriteCount(list_element, static_cast<std::int32_t>(static_cast<std::uint32_t>(ReadCount(list_element)) + added));
  }
  // The whole document is written back, including when only refreshed attributes changed.
  return WriteListDocument(*opened, path);
}

template <typename Record>
bool Remove(EntrySlots<Record>& list, const WChar* path, const ListFamily<Record>& family) {
  if (list.empty()) return true;
  if (path == nullptr) return false;
  // A missing file yields a new document, which is then written with "Count" 0.
  auto opened = OpenListDocument(path, family.list_element);
  if (!opened) return false;
  TiXmlElement& list_element = *opened->list;
  // Keys that match no element leave the count unchanged, and the count is written back on every
  // call.
  auto count = static_cast<std::uint32_t>(ReadCount(list_element));
  ChildElementIndex index(list_element, list.size());
  for (std::optional<Record>& record : list) {
    if (!record) continue;
    // The key is converted as in Save, so a record finds the element that Save made for it. Keys
    // are not checked for writability here.
    const std::string name = platform::WideToAnsi(family.key(*record), CodePage::kThreadAnsi);
    if (TiXmlElement* element = index.First(name)) {
      // With a key repeated in the list, the next lookup finds the next element of that name,
      // because the index keeps the first-match order after a removal.
      index.RemoveFirst(element);
      --count;
    }
  }
  WriteCount(list_element, static_cast<std::int32_t>(count));
  return WriteListDocument(*opened, path);
}

template <typename Record>
std::optional<std::vector<Record>> Load(const WChar* path, const ListFamily<Record>& family) {
  if (path == nullptr) return std::nullopt;
  auto opened = OpenListDocument(path, family.list_element);
  if (!opened) return std::nullopt;
  std::vector<Record> records;
  TiXmlElement& list_element = *opened->list;
  // FirstChildElement and NextSiblingElement skip nodes that are not elements, such as comments
  // and text.
  TiXmlElement* element = list_element.FirstChildElement();
  while (element != nullptr) {
    // Each record starts from its defaults, so attributes absent from the element keep those
    // values.
    Record& record = records.emplace_back();
    family.key(record) = platform::AnsiToWide(element->ValueStr(), CodePage::kThreadAnsi);
    for (const auto& attribute : family.created) ReadAttribute(*element, attribute, record);
    for (const auto& attribute : family.refreshed) ReadAttribute(*element, attribute, record);
    // Each element goes as soon as it is read, so the document and the
    // records are not both held whole.
    TiXmlElement* next = element->NextSiblingElement();
    // The next sibling is taken before RemoveChild, which destroys the element. Load never writes
    // the document back, so the file is left unchanged.
    list_element.RemoveChild(element);
    element = next;
  }
  return records;
}

template <typename Record>
std::int32_t Count(const WChar* path, const ListFamily<Record>& family) {
  if (path == nullptr) return 0;
  auto opened = OpenListDocument(path, family.list_element);
  // A missing file gives a new list whose "Count" is "0", so this returns 0.
  return opened ? ReadCount(*opened->list) : 0;
}

}  // namespace

// These exported entry points take their slot lists by value, so Save and Remove work on a copy
// and the caller's list is untouched.
bool SaveDownloadEntries(EntrySlots<DownloadEntry> list, const WChar* path) {
  return Save(list, path, DownloadFamily());
}
bool SaveHistoryEntries(EntrySlots<FileEntry> list, const WChar* path) { return Save(list, path, HistoryFamily()); }
bool RemoveDownloadEntries(EntrySlots<DownloadEntry> list, const WChar* path) {
  return Remove(list, path, DownloadFamily());
}
bool RemoveHistoryEntries(EntrySlots<FileEntry> list, const WChar* path) { return Remove(list, path, HistoryFamily()); }
std::optional<std::vector<DownloadEntry>> LoadDownloadEntries(const WChar* path) {
  return Load(path, DownloadFamily());
}
std::optional<std::vector<FileEntry>> LoadHistoryEntries(const WChar* path) { return Load(path, HistoryFamily()); }
std::int32_t StoredDownloadCount(const WChar* path) { return Count(path, DownloadFamily()); }
std::int32_t StoredHistoryCount(const WChar* path) { return Count(path, HistoryFamily()); }

}  // namespace kiv::downloads
