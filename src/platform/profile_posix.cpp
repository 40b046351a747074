// Private-profile operations on POSIX: the INI keeper over whole files,
// written back through the atomic replace.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <optional>

#include "platform/ini_keeper.h"
#include "platform/platform.h"
#include "platform/profile.h"
#include "platform/utf8.h"
#include "platform/whole_file.h"

namespace kiv::platform {

namespace {

// The file's document; a missing file is an empty one. Nothing when a file
// is there but cannot be read: a reader takes it as empty, a writer leaves
// it alone, since writing back what could be read would lose every value.
std::optional<ini::Document> Load(const WChar* path) {
  if (IsNullOrEmpty(path)) return ini::Document::Parse("");
  auto bytes = ReadWholeFile(path, Sharing::kReadersAndWriters);
  if (!bytes && PathExists(path)) return std::nullopt;
  return ini::Document::Parse(bytes ? *bytes : std::string());
}

// The fallback as the system takes it: null is empty, trailing spaces go.
WStringView FallbackText(const WChar* fallback) {
  WStringView text(fallback == nullptr ? u"" : fallback);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

std::string NativePath(const WChar* path) {
  std::string native = Utf16ToUtf8(WStringView(path));
  std::replace(native.begin(), native.end(), '\\', '/');
  return native;
}

}  // namespace

std::size_t ReadProfileString(const WChar* section, const WChar* key, const WChar* fallback, WChar* buffer,
                              std::size_t size, const WChar* path) {
  if (buffer == nullptr || size == 0) return 0;
  const ini::Document document = Load(path).value_or(ini::Document::Parse(""));
  if (section == nullptr) return document.ListSectionNames(buffer, size);
  if (key == nullptr) {
    const std::size_t length = document.ListKeyNames(section, buffer, size);
    if (buffer[0] != 0) return length;
  } else if (key[0] != 0) {
    if (const WString* value = document.Find(section, key)) return ini::CopyValue(*value, buffer, size);
  }
  return ini::CopyValue(FallbackText(fallback), buffer, size);
}

int ReadProfileInt(const WChar* section, const WChar* key, int fallback, const WChar* path) {
  // The system reads the value through a buffer of 30 units.
  WChar text[30];
  if (ReadProfileString(section, key, u"", text, 30, path) == 0) return fallback;
  return static_cast<int>(ini::ParseInteger(text));
}

bool WriteProfileValue(const WChar* section, const WChar* key, const WChar* value, const WChar* path) {
  if (section == nullptr || IsNullOrEmpty(path)) return false;
  std::optional<ini::Document> document = Load(path);
  if (!document) return false;
  bool changed;
  if (key == nullptr) {
    changed = document->RemoveSection(section);
  } else if (value == nullptr) {
    changed = document->RemoveKey(section, key);
  } else {
    changed = document->Set(section, key, value);
  }
  // Nothing to change writes nothing, and makes no file either.
  if (!changed) return true;
  return ReplaceFileAtomically(path, document->Serialize());
}

bool RemoveFile(const WChar* path) { return !IsNullOrEmpty(path) && std::remove(NativePath(path).c_str()) == 0; }

WString ExecutableFileName(std::size_t capacity) {
  char name[4096];
  const ssize_t length = ::readlink("/proc/self/exe", name, sizeof name);
  if (length <= 0 || static_cast<std::size_t>(length) >= sizeof name) return WString();
  WString wide = Utf8ToUtf16(std::string_view(name, static_cast<std::size_t>(length)));
  if (wide.size() >= capacity) return WString();
  return wide;
}

}  // namespace kiv::platform
