// Creates the directories on a path, outermost first.
#ifndef KIV_ARCHIVE_DIRECTORY_CHAIN_H
#define KIV_ARCHIVE_DIRECTORY_CHAIN_H

#include "platform/wide.h"

namespace kiv::archive {

// Creates `root` when it is given and missing, then each missing level of
// `directory` below it ("a", "a/b", "a/b/c" for "a/b/c"). Failures are not
// reported: creating a file inside reports them. A level whose path would
// not fit 260 units is not created, never cut.
void CreateDirectoryChain(const WChar* root, const WChar* directory);

// Whether a folder on the way to `name` below `destination` already stands
// there as a link (a symbolic link; on Windows any reparse point, such as a
// junction), through which the item would land wherever the link leads. The
// folders are the levels of `name` that end at a separator, and `name`
// itself for a folder. The destination itself may be a link or lie under
// one; the last level of a file is the file's own check (OutputFile).
bool LeadsThroughLink(const WString& destination, WStringView name, bool folder);

}  // namespace kiv::archive

#endif
