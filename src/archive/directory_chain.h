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

}  // namespace kiv::archive

#endif
