#include "archive/directory_chain.h"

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

}  // namespace kiv::archive
