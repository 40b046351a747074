// The INI keeper on arbitrary file bytes: a parsed file written out reads
// back as the same file, lookups and lists stay within their buffers, and a
// value set is the value read once the file is written.
// Input: one byte choosing section, key and value, then the file's bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/ini_keeper.h"

namespace {

using kiv::WChar;
using kiv::WString;
using kiv::WStringView;
namespace ini = kiv::platform::ini;

WString W(const char* ascii) { return WString(ascii, ascii + std::char_traits<char>::length(ascii)); }

void Check(bool condition) {
  if (!condition) std::abort();
}

// A buffer with guard units on both sides.
template <std::size_t kSize>
struct Guarded {
  WChar units[kSize + 2];
  Guarded() {
    for (WChar& unit : units) unit = 0x5A5A;
  }
  WChar* data() { return units + 1; }
  bool Intact() const { return units[0] == 0x5A5A && units[kSize + 1] == 0x5A5A; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const unsigned choice = data[0];
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

  ini::Document document = ini::Document::Parse(bytes);
  const std::string written = document.Serialize();
  Check(ini::Document::Parse(written).Serialize() == written);

  static const char* const kSections[] = {"Main", " main ", "Download", "A"};
  static const char* const kKeys[] = {"Name", " NAME ", "SavePath", "x"};
  static const char* const kValues[] = {"1", "\"quoted\"", "  spaced ", "-65533", ""};
  const WString section = W(kSections[choice & 3]);
  const WString key = W(kKeys[(choice >> 2) & 3]);
  const WString value = W(kValues[(choice >> 4) % 5]);

  for (std::size_t units : {1, 2, 3, 8}) {
    Guarded<8> buffer;
    if (const WString* found = document.Find(section, key)) {
      const std::size_t length = ini::CopyValue(*found, buffer.data(), units);
      Check(length < units && buffer.data()[length] == 0);
      ini::ParseInteger(*found);
    }
    Check(document.ListSectionNames(buffer.data(), units) < units);
    Check(document.ListKeyNames(section, buffer.data(), units) < units);
    Check(buffer.Intact());
  }

  // Every operation reads the file anew: a new name is written with its
  // trailing spaces (as the system writes it) and found once read back.
  ini::Document changed = document;
  changed.Set(section, key, value);
  const ini::Document reread = ini::Document::Parse(changed.Serialize());
  const WString* found = reread.Find(section, key);
  Check(found != nullptr && *found == WString(ini::Trim(value)));

  ini::Document removed = reread;
  Check(removed.RemoveKey(section, key));
  Check(removed.RemoveSection(section));
  Check(!ini::Document::Parse(removed.Serialize()).HasSection(section));
  return 0;
}
