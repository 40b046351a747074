// Configuration and settings: KivConfig.ini beside the host's executable,
// single values and the settings record.
#include <cstdio>

#include "KivUtils.h"
#include "example_support.h"

int main() {
  // A fresh file with the default settings.
  example::Check(CreateKivPCDefaultIniFile() == 1, "CreateKivPCDefaultIniFile");

  // The record starts uninitialised; LoadKivPCSeting fills it from KivConfig.ini, and the example
  // reads only SavePath and MaxDownloadCount from it.
  KivPCSeting settings;
  const int updata = LoadKivPCSeting(&settings);  // returns UpdataAutoLevel, not a success flag
  std::printf("LoadKivPCSeting: SavePath %s, MaxDownloadCount %d, UpdataAutoLevel %d\n",
              example::Utf8(settings.SavePath).c_str(), settings.MaxDownloadCount, updata);
  // The check expects the values that CreateKivPCDefaultIniFile has just written: MaxDownloadCount
  // 5 and UpdataAutoLevel 1.
  example::Check(settings.MaxDownloadCount == 5 && updata == 1, "LoadKivPCSeting");

  // Going from the loaded 5 to 3 is one change, so after this save the check below expects
  // MaxDownloadChangeCount to be 1.
  settings.MaxDownloadCount = 3;
  example::Check(SaveKivPCSeting(&settings) == 1, "SaveKivPCSeting");
  // The counter record belongs to the library; the example only reads through the pointer and
  // never releases it.
  const KivPCSetingStatictic* counters = GetKivPCSetingStatictic();
  std::printf("changes of MaxDownloadCount since load: %d\n", counters->MaxDownloadChangeCount);
  example::Check(counters->MaxDownloadChangeCount == 1, "GetKivPCSetingStatictic");

  // Single values.
  example::Check(SaveConfigValue(KIV_WTEXT("Example"), KIV_WTEXT("Greeting"), KIV_WTEXT("hello")) == 1,
                 "SaveConfigValue");
  KivWChar value[32];
  // The last argument is the buffer's size in units, the same as the array's 32.
  const int found = GetConfigStringValue(KIV_WTEXT("Example"), KIV_WTEXT("Greeting"), value, 32);
  std::printf("Example/Greeting: %d, %s\n", found, example::Utf8(value).c_str());
  example::Check(found == 1 && example::Utf8(value) == "hello", "GetConfigStringValue");

  int32_t number = 0;
  // For an absent key the check expects a result of 0 while -65533 is still stored, so number's
  // starting 0 is overwritten.
  const int missing = GetConfigIntValue(KIV_WTEXT("Example"), KIV_WTEXT("Missing"), &number);
  std::printf("Example/Missing: %d, %d\n", missing, number);
  example::Check(missing == 0 && number == -65533, "GetConfigIntValue of a missing key");
  return 0;
}
