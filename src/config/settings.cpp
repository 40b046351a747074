/*
 * Loads, saves and creates the host's settings record in the configuration file through the
 * ReadConfig and WriteConfig calls, and keeps the caller's change counters. SaveSettings first
 * loads the file's current values into a fresh record, passes those and the new values to
 * CountChanges, and only then writes the eight fields in a fixed order. Each bool result reports
 * only the last write. CreateDefaultIniFile deletes the file and writes the ten-entry table from
 * scratch. The counters belong to the caller and are raised only by CreateDefaultIniFile and
 * CountChanges.
 */
#include "config/settings.h"

#include <algorithm>

#include "config/config_file.h"
#include "platform/profile.h"

namespace kiv::config {

namespace {

// Keeps the many wide literals short; it is undefined before the namespace closes so that it stays
// inside this file.
#define W(text) KIV_WTEXT(text)

constexpr const WChar* kDownload = W("Download");
constexpr const WChar* kBaseApp = W("BaseApp");
constexpr const WChar* kInstall = W("InstallAPP");
// The section and key names must match between LoadSettings, SaveSettings and DefaultSettingTable;
// the key "SavePath" is used in both the Download and InstallAPP sections.
constexpr const WChar* kUpdata = W("Updata");
// The number of WChar units in the record's fixed SavePath array. It bounds both the read into
// that array and the terminator search in SavePathOf.
constexpr std::size_t kSavePathUnits = sizeof(KivPCSeting::SavePath) / sizeof(WChar);

// The host's SavePath up to its terminator, or its first 259 units when it
// has none: what a load can give back.
WString SavePathOf(const KivPCSeting& settings) {
  const WChar* begin = settings.SavePath;
  // The search stops one unit before the array's end, which matches the at most size - 1 units
  // that ReadConfigString stores. For an array of N units with no zero, the result is its first N
  // - 1 units, and the search never reads past the array.
  const WChar* end = std::find(begin, begin + kSavePathUnits - 1, WChar(0));
  return WString(begin, end);
}

// For example, ExitOption changing from 1 to 0 raises `off`, and a change from 0 to 2 raises `on`.
void Raise(bool nonzero, int32_t& on, int32_t& off) { ++(nonzero ? on : off); }

}  // namespace

// The value "1" for InstallAPP/SavePath is text; LoadSettings reads it back as the integer
// InstallSavePath.
const std::array<DefaultSetting, 10> DefaultSettingTable = {{
    {kDownload, W("DownloadTaskAutoLevel"), W("1")},
    {kDownload, W("SavePath"), W("c:/KivDownload")},
    {kDownload, W("MaxDownloadCount"), W("5")},
    {kDownload, W("DownloadCompleteAudio"), W("1")},
    {kBaseApp, W("ExitOption"), W("1")},
    {kInstall, W("InstallTaskAutoLevel"), W("1")},
    {kInstall, W("SavePath"), W("1")},
    {kUpdata, W("UpdataAutoLevel"), W("1")},
    {kDownload, W("DownloadInfo"), W("DownloadInfo.xml")},
    {kDownload, W("DownloadedSound"), W("/appicon/download-complete.wav")},
}};

bool CreateDefaultIniFile(const WChar* path, KivPCSetingStatictic& counters) {
  // Raised before anything else, so every call counts, even one in which all of the writes fail.
  ++counters.DefaultIniCreateCount;
  // Removing the file first means no key outside the table survives from an earlier file. The
  // result of the removal is not checked.
  platform::RemoveFile(path);
  bool written = false;
  for (const DefaultSetting& entry : DefaultSettingTable) {
    // Nothing stops the loop, so every entry is attempted whatever the earlier writes returned.
    written = WriteConfigString(path, entry.section, entry.key, entry.value);
  }
  return written;
}

int LoadSettings(const WChar* path, KivPCSeting& settings) {
  // A missing or unreadable key becomes kMissingInt (-65533) and is not left as zero.
  settings.DownloadTaskAutoLevel = ReadConfigInt(path, kDownload, W("DownloadTaskAutoLevel"));
  // The value is read straight into the record's array, cut to kSavePathUnits - 1 units plus a
  // terminator. The found/not-found result is ignored.
  ReadConfigString(path, kDownload, W("SavePath"), settings.SavePath, kSavePathUnits);
  settings.MaxDownloadCount = ReadConfigInt(path, kDownload, W("MaxDownloadCount"));
  settings.DownloadCompleteAudio = ReadConfigInt(path, kDownload, W("DownloadCompleteAudio"));
  settings.ExitOption = ReadConfigInt(path, kBaseApp, W("ExitOption"));
  settings.InstallTaskAutoLevel = ReadConfigInt(path, kInstall, W("InstallTaskAutoLevel"));
  settings.InstallSavePath = ReadConfigInt(path, kInstall, W("SavePath"));
  settings.UpdataAutoLevel = ReadConfigInt(path, kUpdata, W("UpdataAutoLevel"));
  // The result is a setting value, not a success flag: it is -65533 when the key is missing.
  return settings.UpdataAutoLevel;
}

// Only the fields that differ raise a counter. DownloadTaskAutoLevel is split by its new value (1,
// 2 or anything else); the other integer fields are split by zero versus non-zero.
void CountChanges(const KivPCSeting& before, const KivPCSeting& after, KivPCSetingStatictic& counters) {
  if (before.ExitOption != after.ExitOption) {
    Raise(after.ExitOption != 0, counters.ExitOptionOnCount, counters.ExitOptionOffCount);
  }
  if (before.DownloadTaskAutoLevel != after.DownloadTaskAutoLevel) {
    // For example, before 2 and after 1 raises DownloadAutoLevel1Count, while after 0 or -65533
    // raises DownloadAutoLevelOtherCount.
    if (after.DownloadTaskAutoLevel == 1) {
      ++counters.DownloadAutoLevel1Count;
    } else if (after.DownloadTaskAutoLevel == 2) {
      ++counters.DownloadAutoLevel2Count;
    } else {
      ++counters.DownloadAutoLevelOtherCount;
    }
  }
  // Compared as text up to the terminator, so leftover units after the terminator in either array
  // do not count as a change.
  if (SavePathOf(before) != SavePathOf(after)) ++counters.SavePathChangeCount;
  if (before.MaxDownloadCount != after.MaxDownloadCount) ++counters.MaxDownloadChangeCount;
  if (before.DownloadCompleteAudio != after.DownloadCompleteAudio) {
    Raise(after.DownloadCompleteAudio != 0, counters.CompleteAudioOnCount, counters.CompleteAudioOffCount);
  }
  if (before.InstallTaskAutoLevel != after.InstallTaskAutoLevel) {
    Raise(after.InstallTaskAutoLevel != 0, counters.InstallAutoLevelOnCount, counters.InstallAutoLevelOffCount);
  }
  if (before.InstallSavePath != after.InstallSavePath) {
    Raise(after.InstallSavePath != 0, counters.InstallSavePathOnCount, counters.InstallSavePathOffCount);
  }
  if (before.UpdataAutoLevel != after.UpdataAutoLevel) {
    Raise(after.UpdataAutoLevel != 0, counters.UpdataAutoLevelOnCount, counters.UpdataAutoLevelOffCount);
  }
}

bool SaveSettings(const WChar* path, const KivPCSeting& settings, KivPCSetingStatictic& counters) {
  KivPCSeting stored{};
  // Must come before the writes below; afterwards the file would already hold the new values and
  // no change would be seen. With no file at all, every stored integer is -65533 and SavePath is
  // "ReadFail", so nearly every field counts as changed.
  LoadSettings(path, stored);
  CountChanges(stored, settings, counters);
  // A terminated copy, cut as SavePathOf cuts it, so that the writer is handed a proper string
  // even when the record's array has no terminator.
  const WString save_path = SavePathOf(settings);
  WriteConfigInt(path, kDownload, W("DownloadTaskAutoLevel"), settings.DownloadTaskAutoLevel);
  WriteConfigString(path, kDownload, W("SavePath"), save_path.c_str());
  WriteConfigInt(path, kDownload, W("MaxDownloadCount"), settings.MaxDownloadCount);
  WriteConfigInt(path, kDownload, W("DownloadCompleteAudio"), settings.DownloadCompleteAudio);
  WriteConfigInt(path, kBaseApp, W("ExitOption"), settings.ExitOption);
  WriteConfigInt(path, kInstall, W("InstallTaskAutoLevel"), settings.InstallTaskAutoLevel);
  WriteConfigInt(path, kInstall, W("SavePath"), settings.InstallSavePath);
  // The results of the seven earlier writes are ignored.
  return WriteConfigInt(path, kUpdata, W("UpdataAutoLevel"), settings.UpdataAutoLevel);
}

#undef W

}  // namespace kiv::config
