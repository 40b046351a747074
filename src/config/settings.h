// The host's settings record: its default file, load, save and the counters
// of changes the user made since the library was loaded.
#ifndef KIV_CONFIG_SETTINGS_H
#define KIV_CONFIG_SETTINGS_H

#include <array>

#include "KivUtils.h"
#include "platform/wide.h"

namespace kiv::config {

struct DefaultSetting {
  const WChar* section;
  const WChar* key;
  const WChar* value;
};

// Written in this order by CreateDefaultIniFile; the last two entries belong
// to no field of the record.
extern const std::array<DefaultSetting, 10> DefaultSettingTable;

// Deletes the configuration file and writes the default table into a new
// one. Returns the result of the last write.
bool CreateDefaultIniFile(const WChar* path, KivPCSetingStatictic& counters);

// Fills every field of `settings` from the file: a missing integer is -65533,
// a missing SavePath "ReadFail". Returns the UpdataAutoLevel read.
int LoadSettings(const WChar* path, KivPCSeting& settings);

// Raises the counters of every field that differs between `before` (the
// file's values) and `after` (the values being saved).
void CountChanges(const KivPCSeting& before, const KivPCSeting& after, KivPCSetingStatictic& counters);

// Counts the changes against the file's values, then writes the eight
// fields. Returns the result of the last write (UpdataAutoLevel).
bool SaveSettings(const WChar* path, const KivPCSeting& settings, KivPCSetingStatictic& counters);

}  // namespace kiv::config

#endif
