// Exports of the configuration file and the settings record.
#include <cstdint>

#include "KivUtils.h"
#include "boundary/export_guard.h"
#include "config/config_file.h"
#include "config/settings.h"

using kiv::boundary::Guarded;

namespace {

// Raised only by the library; the zero block stands in when there is no
// configuration file, and is never raised.
KivPCSetingStatictic g_statistics{};
// Returned when no configuration path can be built, so the host is given this zero block rather
// than the live one.
const KivPCSetingStatictic g_no_statistics{};

}  // namespace

extern "C" {

// Returns 1 only when the key was found. `size` is the output buffer's length in units and is
// checked to be positive before any read.
KIV_API int KIV_CALL GetConfigStringValue(const KivWChar* section, const KivWChar* key, KivWChar* output, int size) {
  if (output == nullptr || size <= 0) return 0;
  return Guarded(0, [&] {
    const KivWChar* path = kiv::config::ConfigFilePath();
    if (path == nullptr) return 0;
    return kiv::config::ReadConfigString(path, section, key, output, static_cast<std::size_t>(size)) ? 1 : 0;
  });
}

KIV_API int KIV_CALL GetConfigIntValue(const KivWChar* section, const KivWChar* key, int32_t* value) {
  if (value == nullptr) return 0;
  return Guarded(0, [&] {
    const KivWChar* path = kiv::config::ConfigFilePath();
    if (path == nullptr) return 0;
    *value = kiv::config::ReadConfigInt(path, section, key);
    // A stored value equal to kMissingInt reports 0 just as a missing key does, though *value is
    // written either way.
    return *value != kiv::config::kMissingInt ? 1 : 0;
  });
}

KIV_API int KIV_CALL SaveConfigValue(const KivWChar* section, const KivWChar* key, const KivWChar* value) {
  return Guarded(0, [&] {
    const KivWChar* path = kiv::config::ConfigFilePath();
    return path != nullptr && kiv::config::WriteConfigString(path, section, key, value) ? 1 : 0;
  });
}

KIV_API int KIV_CALL SaveConfigIntValue(const KivWChar* section, const KivWChar* key, int32_t value) {
  return Guarded(0, [&] {
    const KivWChar* path = kiv::config::ConfigFilePath();
    return path != nullptr && kiv::config::WriteConfigInt(path, section, key, value) ? 1 : 0;
  });
}

// Returns 0 without touching any file when the executable's location gives no usable path.
KIV_API int KIV_CALL CreateKivPCDefaultIniFile(void) {
  return Guarded(0, [&] {
    const KivWChar* path = kiv::config::ConfigFilePath();
    return path != nullptr && kiv::config::CreateDefaultIniFile(path, g_statistics) ? 1 : 0;
  });
}

KIV_API int KIV_CALL SaveKivPCSeting(const KivPCSeting* settings) {
  if (settings == nullptr) return 0;
  return Guarded(0, [&] {
    const KivWChar* path = kiv::config::ConfigFilePath();
    return path != nullptr && kiv::config::SaveSettings(path, *settings, g_statistics) ? 1 : 0;
  });
}

KIV_API int KIV_CALL LoadKivPCSeting(KivPCSeting* settings) {
  if (settings == nullptr) return 0;
  return Guarded(0, [&] {
    const KivWChar* path = kiv::config::ConfigFilePath();
    if (path == nullptr) return 0;
    // Filled whole or not at all.
    KivPCSeting loaded = *settings;
    // If LoadSettings throws, the copy is dropped and *settings is left as it was. Otherwise the
    // copy replaces it whole, keeping the caller's values in any field LoadSettings left alone.
    const int result = kiv::config::LoadSettings(path, loaded);
    *settings = loaded;
    return result;
  });
}

// Both blocks are namespace-scope objects, so the returned pointer stays valid for as long as the
// library is loaded.
KIV_API const KivPCSetingStatictic* KIV_CALL GetKivPCSetingStatictic(void) {
  return Guarded(&g_no_statistics,
                 [&] { return kiv::config::ConfigFilePath() != nullptr ? &g_statistics : &g_no_statistics; });
}

}  // extern "C"
