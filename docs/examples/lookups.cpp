// Lookups: a permission and a rating in the safety library, and a phone's
// drivers in the catalogue UbrConfig.dat beside the library.
//   lookups [SAFETY-LIBRARY]    (by default UbrCustom.dat in the current folder)
#include <cstdio>
#include <memory>
#include <string>

#include "KivUtils.h"
#include "example_support.h"

// Copies an ASCII text into a record's text field.
template <size_t N>
void SetField(KivWChar (&field)[N], const char* text) {
  size_t i = 0;
  for (; text[i] != 0 && i + 1 < N; ++i) field[i] = static_cast<KivWChar>(text[i]);
  field[i] = 0;
}

int main(int argc, char** argv) {
  std::string name = argc > 1 ? argv[1] : "UbrCustom.dat";
  KivWString path(name.begin(), name.end());
  KivXmlDocument* library = OpenKivEncodeFile(path.c_str());
  example::Check(library != nullptr, "OpenKivEncodeFile");

  // The records are large (2564, 584 and 8596 bytes): not on the stack.
  auto permission = std::make_unique<PermissionInfo>();
  *permission = PermissionInfo{};
  SetField(permission->enname, "android.permission.SEND_SMS");
  const int known = GetPermissionInfo(library, permission.get());
  std::printf("GetPermissionInfo: %d, \"%s\", scores %d\n", known, example::Utf8(permission->cnname).c_str(),
              permission->scores);
  example::Check(known == 1 && permission->scores == 15, "GetPermissionInfo");

  auto rate = std::make_unique<RateInfo>();
  *rate = RateInfo{};
  rate->score = 23;  // no md5: the level whose range holds the score
  const int rated = GetRateInfo(library, rate.get());
  std::printf("GetRateInfo: %d, \"%s\", star level %d\n", rated, example::Utf8(rate->rate).c_str(), rate->starlevel);
  example::Check(rated == 1 && rate->starlevel == 3, "GetRateInfo");
  CloseSafetyLibrary(library);

  auto driver = std::make_unique<DriverXmlInfo>();
  *driver = DriverXmlInfo{};
  driver->vendorId = 0x2b4c;   // matched as "2b4c"
  driver->productId = 0x0001;  // matched as "0001"
  const int found = GetKivDriverXmlInfo(driver.get());
  std::printf("GetKivDriverXmlInfo: %d, debug module %d, identify type %d, win7 64: %s\n", found, driver->debugModule,
              driver->identifyType, example::Utf8(driver->win764driver).c_str());
  example::Check(found == 1 && driver->debugModule == 1 && driver->identifyType == 2, "GetKivDriverXmlInfo");
  return 0;
}
