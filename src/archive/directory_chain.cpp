#include "archive/directory_chain.h"

#include <string>

#include "archive/archive_item.h"
#include "archive/item_name.h"
#include "platform/platform.h"

namespace kiv::archive {

namespace {

void CreateLevel(const WString& root, WStringView level) {
  WString path = root;
  path.append(level);
  if (path.size() >= kPathCapacity) return;
  if (!platform::PathExists(path.c_str())) platform::CreateOneDirectory(path.c_str());
}

}  // namespace

void CreateDirectoryChain(const WChar* root, const WChar* directory) {
  const WString base = root == nullptr ? WString() : WString(root);
  if (!base.empty() && base.size() < kPathCapacity && !platform::PathExists(base.c_str())) {
    platform::CreateOneDirectory(base.c_str());
  }
  if (IsNullOrEmpty(directory)) return;
  const WStringView path(directory);
  for (std::size_t i = 1; i < path.size(); ++i) {
    if (IsPathSeparator(path[i])) CreateLevel(base, path.substr(0, i));
  }
  CreateLevel(base, path);
}

bool LeadsThroughLink(const WString& destination, WStringView name, bool folder) {
  WString level = destination;
  level.push_back('\\');
  const std::size_t base = level.size();
  const auto is_link = [&](std::size_t end) {
    level.resize(base);
    level.append(name.substr(0, end));
    return platform::IsLink(level.c_str());
  };
  // A level ends where a run of separators starts ("a//b/" has the levels
  // "a" and "a//b"): named with a separator at its end, a link would be
  // followed and look like its folder.
  for (std::size_t i = 1; i < name.size(); ++i) {
    if (IsPathSeparator(name[i]) && !IsPathSeparator(name[i - 1]) && is_link(i)) return true;
  }
  return folder && !name.empty() && !IsPathSeparator(name.back()) && is_link(name.size());
}

}  // namespace kiv::archive
