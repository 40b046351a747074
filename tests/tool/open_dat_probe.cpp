// Opens a data file through the built library, as a host does, and looks one
// permission up: the other end of kivtool's round trip. ASCII arguments only.
#include <cstdio>
#include <string>

#include "KivUtils.h"

namespace {

std::basic_string<KivWChar> Widen(const char* ascii) {
  std::basic_string<KivWChar> text;
  while (*ascii != 0) text.push_back(static_cast<KivWChar>(*ascii++));
  return text;
}

std::string Narrow(const KivWChar* text) {
  std::string ascii;
  for (; *text != 0; ++text) ascii.push_back(*text < 0x80 ? static_cast<char>(*text) : '?');
  return ascii;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: open_dat_probe DAT PERMISSION\n");
    return 2;
  }
  KivXmlDocument* document = OpenKivEncodeFile(Widen(argv[1]).c_str());
  if (document == nullptr) {
    std::printf("OpenKivEncodeFile: null\n");
    return 1;
  }
  PermissionInfo record{};
  const std::basic_string<KivWChar> name = Widen(argv[2]);
  name.copy(record.enname, sizeof record.enname / sizeof record.enname[0] - 1);
  const int found = GetPermissionInfo(document, &record);
  CloseKivEncodeFile(document);
  std::printf("GetPermissionInfo: %d\ncnname: %s\nscores: %d\n", found, Narrow(record.cnname).c_str(),
              static_cast<int>(record.scores));
  return found == 1 ? 0 : 1;
}
