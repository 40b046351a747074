// kivtool unzip: the library's extraction, item by item, with a progress line
// per item on a terminal and a summary of what was extracted and what, if
// anything, stopped it.
#include <cstdio>
#if defined(_WIN32)
#include <io.h>
#define KIV_ISATTY(fd) _isatty(fd)
#else
#include <unistd.h>
#define KIV_ISATTY(fd) isatty(fd)
#endif

#include <string>

#include "archive/extract_all.h"
#include "commands.h"

namespace kiv::tool {

namespace {

using archive::ArchiveResult;

std::string Reason(ArchiveResult result) {
  switch (result) {
    case ArchiveResult::ArchiveOk:
      return "extracted";
    case ArchiveResult::ArchiveFileUnavailable:
      return "cannot be created: a refused name (\"..\", ':', a device name), a path longer than 259 characters, "
             "a read-only file in its place, or the file system refused it";
    case ArchiveResult::ArchiveWriteError:
      return "writing its data failed";
    case ArchiveResult::ArchiveBadEntry:
      return "damaged entry: its local header disagrees with the directory, its method is neither stored nor "
             "deflated, the directory is damaged, or its data overlaps another item's";
    case ArchiveResult::ArchiveReadError:
      return "its local extra field cannot be read";
    case ArchiveResult::ArchiveWrongPassword:
      return "encrypted (passwords are not supported)";
    case ArchiveResult::ArchiveInvalidCall:
      return "invalid call";
    case ArchiveResult::ArchiveDataError:
      return "corrupted data: it does not match its CRC-32 or its declared size, or does not inflate";
  }
  return "failed";
}

int Unzip(const Args& args) {
  const WString& archive_path = args.positional[0];
  const WString& destination = args.positional[1];
  if (!CheckReadable(archive_path)) return kFailure;
  const bool progress = KIV_ISATTY(1) != 0;
  std::int32_t number = 0;
  std::string stopper;
  const archive::ExtractionOutcome outcome = archive::ExtractAllItems(
      destination.c_str(), archive_path.c_str(), [&](const archive::ArchiveItem& item, ArchiveResult result) {
        ++number;
        const std::string name = Narrow(item.name);
        if (result != ArchiveResult::ArchiveOk) {
          stopper = "item " + std::to_string(number) + (name.empty() ? "" : " (" + name + ")") + ": " + Reason(result);
        } else if (progress) {
          PrintLine("  " + name);
        }
      });
  if (!outcome.opened) return FailOn(archive_path, "not a zip archive, or its items cannot be counted");
  PrintLine(std::to_string(outcome.extracted) + " of " + std::to_string(outcome.item_count) + " items extracted to " +
            Narrow(destination));
  if (outcome.ended_by == ArchiveResult::ArchiveOk) return kSuccess;
  return Fail("stopped at " + stopper, "the items after it were not extracted");
}

}  // namespace

int RunUnzip(const Words& words) {
  return RunCommand({"unzip",
                     {},
                     2,
                     2,
                     "usage: kivtool unzip ARCHIVE DEST\n"
                     "extracts every item of the zip archive into DEST as the library does: in the archive's\n"
                     "order, ending at the first item that cannot be extracted (a refused name, corrupted or\n"
                     "encrypted data, a read-only file in its place). Prints each item on a terminal, then\n"
                     "how many were extracted and what stopped the run. Exit status 1 when it stopped early.\n"},
                    words, Unzip);
}

}  // namespace kiv::tool
