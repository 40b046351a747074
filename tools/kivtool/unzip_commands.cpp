// kivtool unzip: the library's extraction, with a progress line on a
// terminal and a summary of what was extracted and what, if anything,
// stopped it; and the archive reader's view of an archive without
// extracting: its items listed (-l) or their data tested (-t).
#include <cstdio>
#if defined(_WIN32)
#include <io.h>
// Used only to decide whether the progress line goes to standard output (descriptor 1), that is,
// whether it is a terminal.
#define KIV_ISATTY(fd) _isatty(fd)
#else
#include <unistd.h>
#define KIV_ISATTY(fd) isatty(fd)
#endif

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "archive/archive_reader.h"
#include "archive/extract_all.h"
#include "commands.h"
#include "json_text.h"
#include "platform/platform.h"

namespace kiv::tool {

namespace {

using archive::ArchiveResult;

// One text for each result. A value outside the cases, such as one cast from an unknown number,
// falls through to "failed".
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

// "2021-06-15 10:30:08" (UTC) of a Windows file time; `iso` gives
// "2021-06-15T10:30:08Z".
std::string TimeText(std::uint64_t file_time, bool iso) {
  // file_time counts 100-nanosecond ticks from 1601, so dividing by 10,000,000 gives seconds. For
  // example, 116444736000000000 gives 0 seconds, which is 1970-01-01 00:00:00.
  constexpr std::int64_t kUnixEpoch = 11644473600;  // seconds from 1601 to 1970
  const std::int64_t seconds = static_cast<std::int64_t>(file_time / 10000000) - kUnixEpoch;
  // Floor division, so times before 1970 keep of_day within [0, 86399]. For example, seconds = -1
  // gives days = -1 and of_day = 86399, which is 1969-12-31 23:59:59.
  std::int64_t days = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
  const std::int64_t of_day = seconds - days * 86400;
  // Days since 1970 to a civil date (proleptic Gregorian calendar).
  days += 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const std::int64_t day_of_era = days - era * 146097;
  const std::int64_t year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const std::int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const std::int64_t month_index = (5 * day_of_year + 2) / 153;
  const std::int64_t day = day_of_year - (153 * month_index + 2) / 5 + 1;
  // month_index 0 is March; 10 and 11 are January and February of the following civil year, hence
  // the +1 on the year below.
  const std::int64_t month = month_index < 10 ? month_index + 3 : month_index - 9;
  const std::int64_t year = year_of_era + era * 400 + (month <= 2 ? 1 : 0);
  char text[40];
  std::snprintf(text, sizeof text,
                iso ? "%04lld-%02lld-%02lldT%02lld:%02lld:%02lldZ" : "%04lld-%02lld-%02lld %02lld:%02lld:%02lld",
                static_cast<long long>(year), static_cast<long long>(month), static_cast<long long>(day),
                static_cast<long long>(of_day / 3600), static_cast<long long>(of_day / 60 % 60),
                static_cast<long long>(of_day % 60));
  return text;
}

// Zip method 0 is stored and 8 is deflated; any other method is shown by its number.
std::string MethodName(std::uint32_t method) {
  return method == 0 ? "stored" : method == 8 ? "deflated" : "method " + std::to_string(method);
}

// Always eight digits, zero-padded; for example, 0x1a2b becomes "00001a2b".
std::string Crc8(std::uint32_t crc) {
  char text[16];
  std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(crc));
  return text;
}

// What the library would make of one item without extracting it.
struct ItemReport {
  // item and facts hold meaningful values only when this is ArchiveOk.
  ArchiveResult read;  // of its record
  archive::ArchiveItem item;
  archive::EntryFacts facts;
  // Stays ArchiveOk when nothing would stop extraction; refused holds text exactly when this is
  // not ArchiveOk.
  ArchiveResult refusal;               // how extraction would stop at it before reading its data
  std::optional<std::string> refused;  // why
};

// Listing and testing have no destination: an item's target is judged as
// extraction into the shortest one, ".", would judge it.
const WString kShortestDestination(1, '.');

// The first check that fails decides the refusal, in this order: the record cannot be read, then
// the target name is refused, then the item is encrypted. Bit 0x1 of the zip general-purpose flags
// marks an encrypted item.
ItemReport Inspect(archive::ArchiveReader& reader, std::int32_t index) {
  ItemReport report{ArchiveResult::ArchiveOk, {}, {}, ArchiveResult::ArchiveOk, std::nullopt};
  report.read = reader.ReadItemFacts(index, report.item, report.facts);
  if (report.read != ArchiveResult::ArchiveOk) {
    report.refusal = report.read;
    report.refused = Reason(report.read);
  } else if (!archive::ItemTarget(kShortestDestination, report.item)) {
    report.refusal = ArchiveResult::ArchiveFileUnavailable;
    report.refused =
        "a refused name: a \"..\" component, a ':', a name Windows opens as a device, a file named as a folder, "
        "or a path longer than 259 characters";
  } else if (report.facts.flags & 0x1) {
    report.refusal = ArchiveResult::ArchiveWrongPassword;
    report.refused = Reason(report.refusal);
  }
  return report;
}

// When the record cannot be read, every fact is written as null, not as 0, so a reader can tell
// "unknown" from an empty item. The index and name are written in every case.
std::string ItemJson(std::int32_t index, const ItemReport& report) {
  JsonObject object;
  object.Number("index", index).Text("name", WStringView(report.item.name));
  if (report.read != ArchiveResult::ArchiveOk) {
    for (const char* unknown : {"size", "packed", "method", "modified", "crc", "directory", "encrypted"}) {
      object.Null(unknown);
    }
  } else {
    object.Number("size", static_cast<std::int64_t>(report.facts.uncompressed_size))
        .Number("packed", static_cast<std::int64_t>(report.facts.compressed_size))
        .Text("method", MethodName(report.facts.method))
        .Text("modified", TimeText(report.item.write_time, true))
        .Text("crc", Crc8(report.facts.crc))
        .Flag("directory", (report.item.attributes & platform::kAttributeDirectory) != 0)
        .Flag("encrypted", (report.facts.flags & 0x1) != 0);
  }
  report.refused ? object.Text("refused", *report.refused) : object.Null("refused");
  return object.Done();
}

// A damaged central directory stops the walk: every later item would fail
// the same way, and each try walks the directory again from its start.
bool WalkBroken(const archive::ArchiveReader& reader, std::int32_t index, const ItemReport& report) {
  // The read failed and the reader did not end up at this item. The walk is taken to have lost its
  // place in the directory, not to have met one bad item.
  return report.read != ArchiveResult::ArchiveOk && reader.current_entry() != index;
}

// Returns null after a message, for a missing or unreadable file or for a file the archive reader
// will not open.
std::unique_ptr<archive::ArchiveReader> OpenForReading(const WString& path) {
  if (!CheckReadable(path)) return nullptr;
  auto reader = archive::OpenArchiveReader(path.c_str());
  if (!reader) FailOn(path, "not a zip archive, or its items cannot be counted");
  return reader;
}

// Prints text rows, or one JSON line when json is set. The totals cover only items whose record
// could be read. Returns false when the archive cannot be opened or the walk breaks partway.
bool List(const WString& path, bool json) {
  const auto reader = OpenForReading(path);
  if (!reader) return false;
  std::vector<std::string> items;
  bool complete = true;
  if (!json) PrintLine("    Size    Packed  Method    Modified (UTC)       CRC-32    Name");
  std::uint64_t size_total = 0, packed_total = 0;
  std::int32_t index = 0;
  for (; index < reader->item_count(); ++index) {
    const ItemReport report = Inspect(*reader, index);
    if (json) {
      items.push_back(ItemJson(index, report));
    } else {
      const std::string refused = report.refused ? "  (not extracted: " + *report.refused + ")" : "";
      const std::string name = Narrow(report.item.name);
      if (report.read != ArchiveResult::ArchiveOk) {
        // Unreadable facts are shown as "?" in the same columns, so the name still lines up.
        PrintLine("       ?         ?  ?         ?                    ?         " + name + refused);
      } else {
        char line[96];
        std::snprintf(line, sizeof line, "%8llu  %8llu  %-8s  %s  %s  ",
                      static_cast<unsigned long long>(report.facts.uncompressed_size),
                      static_cast<unsigned long long>(report.facts.compressed_size),
                      MethodName(report.facts.method).c_str(), TimeText(report.item.write_time, false).c_str(),
                      Crc8(report.facts.crc).c_str());
        PrintLine(line + name + refused);
        size_total += report.facts.uncompressed_size;
        packed_total += report.facts.compressed_size;
      }
    }
    if (WalkBroken(*reader, index, report)) {
      complete = false;
      // Counts the broken item as reported, so index is its 1-based number in the message below.
      // For example, a break at index 4 reports "after item 5".
      ++index;
      break;
    }
  }
  if (json) {
    // item_count is the archive's declared count; when complete is false, items holds fewer
    // entries than that.
    PrintLine(JsonObject()
                  .Text("archive", path)
                  .Number("item_count", reader->item_count())
                  .Flag("complete", complete)
                  .Raw("items", JsonArray(items))
                  .Done());
  } else {
    char line[96];
    std::snprintf(line, sizeof line, "%8llu  %8llu  ", static_cast<unsigned long long>(size_total),
                  static_cast<unsigned long long>(packed_total));
    PrintLine(line + std::to_string(reader->item_count()) + " items");
  }
  if (!complete) {
    // FailOn returns an exit status; comparing it with kSuccess turns it into this function's bool
    // result.
    return FailOn(path, "the central directory is damaged after item " + std::to_string(index) +
                            ": the items after it cannot be listed") == kSuccess;
  }
  return true;
}

// Like List, but each item that passes the refusal checks also has its data checked by TestItem.
// Returns true only when every item passed and the directory walk reached the end.
bool Test(const WString& path, bool json, bool quiet) {
  const auto reader = OpenForReading(path);
  if (!reader) return false;
  std::vector<std::string> items;
  std::int32_t failed = 0, index = 0;
  bool complete = true;
  for (; index < reader->item_count(); ++index) {
    ItemReport report = Inspect(*reader, index);
    // An item that extraction refuses fails, whatever its data.
    const ArchiveResult result = report.refusal != ArchiveResult::ArchiveOk ? report.refusal : reader->TestItem(index);
    if (result != ArchiveResult::ArchiveOk) ++failed;
    const std::string name = Narrow(report.item.name);
    // The refusal text wins over the result's own text. For an item that passed, Reason gives
    // "extracted", and that text is not used.
    const std::string fault = report.refused ? *report.refused : Reason(result);
    if (json) {
      JsonObject object;
      object.Number("index", index)
          .Text("name", WStringView(report.item.name))
          .Flag("ok", result == ArchiveResult::ArchiveOk);
      // A null fault marks a passing item in the JSON output.
      result == ArchiveResult::ArchiveOk ? object.Null("fault") : object.Text("fault", fault);
      items.push_back(object.Done());
    } else if (result != ArchiveResult::ArchiveOk) {
      PrintLine(name + ": FAILED (" + fault + ")");
    } else if (!quiet) {
      PrintLine(name + ": OK");
    }
    if (WalkBroken(*reader, index, report)) {
      complete = false;
      ++index;
      break;
    }
  }
  // index includes the item where the walk broke. For example, with 10 items and a break at index
  // 3, index becomes 4 and 6 items are untested.
  const std::int32_t untested = reader->item_count() - index;
  if (json) {
    PrintLine(JsonObject()
                  .Text("archive", path)
                  .Number("item_count", reader->item_count())
                  .Number("tested", index)
                  .Number("failed", failed)
                  .Flag("complete", complete)
                  .Raw("items", JsonArray(items))
                  .Done());
  }
  const std::string what = "unzip -t " + Narrow(path);
  if (failed == 0 && complete) {
    // In JSON mode the object above already carries the counts, so the success note is written
    // only for text output.
    if (!json) Note(what, "all " + std::to_string(index) + " items OK");
    return true;
  }
  std::string summary = std::to_string(failed) + " of " + std::to_string(index) + " items FAILED";
  if (!complete) summary += "; the central directory is damaged, " + std::to_string(untested) + " items not tested";
  return Fail(what, summary) == kSuccess;
}

// One line, redrawn in place on a terminal, for archives that take a while.
class Progress {
 public:
  // Items and bytes are counted even when the line is not shown; start_ is fixed at construction,
  // so the rate includes time spent before the first item.
  Progress(bool shown, std::int32_t item_count) : shown_(shown), item_count_(item_count) {}

  void Item(const archive::ArchiveItem& item) {
    ++items_;
    bytes_ += item.uncompressed_size;
    if (!shown_) return;
    const auto now = Clock::now();
    // The line is drawn only once the archive has at least 100 items or a second has passed, and
    // redrawn at most every 100 ms after that.
    const bool long_archive = item_count_ >= kLongArchiveItems || now - start_ >= std::chrono::seconds(1);
    if (!long_archive || (drawn_ && now - last_ < std::chrono::milliseconds(100))) return;
    Draw(now);
  }

  // The last state stays on its line.
  void End() {
    // Without an earlier draw nothing is printed. Otherwise the final counts are drawn and a
    // newline ends the line, so later output starts on a fresh line.
    if (!drawn_) return;
    Draw(Clock::now());
    PrintLine("");
  }

 private:
  using Clock = std::chrono::steady_clock;
  static constexpr std::int32_t kLongArchiveItems = 100;

  void Draw(Clock::time_point now) {
    const double seconds = std::chrono::duration<double>(now - start_).count();
    char line[128];
    // "\r" returns to the start of the same line, so each draw overwrites the last. MB means 10^6
    // bytes, and the rate is 0 when no time has passed.
    std::snprintf(line, sizeof line, "\r  %d of %d items, %.1f MB, %.1f MB/s ", static_cast<int>(items_),
                  static_cast<int>(item_count_), static_cast<double>(bytes_) / 1e6,
                  seconds > 0 ? static_cast<double>(bytes_) / 1e6 / seconds : 0.0);
    Print(line);
    // The line has no newline, so it is flushed to appear at once.
    std::fflush(stdout);
    drawn_ = true;
    last_ = now;
  }

  bool shown_;
  std::int32_t item_count_;
  std::int32_t items_ = 0;
  std::uint64_t bytes_ = 0;
  bool drawn_ = false;
  Clock::time_point start_ = Clock::now();
  Clock::time_point last_;
};

// Needs exactly an archive and a destination. The archive is opened once here only to count its
// items for the progress line; that reader is released before extraction opens the archive again.
int Extract(const Args& args) {
  if (auto usage = CheckCount("unzip", args, 2, 2)) return *usage;
  if (args.Has("json")) return UsageFail("unzip", "--json goes with -l or -t");
  const bool keep = args.Has("never-overwrite");
  if (keep && args.Has("overwrite")) return UsageFail("unzip", "-n and -o exclude each other");
  const bool quiet = args.Has("quiet");
  const WString& archive_path = args.positional[0];
  const WString& destination = args.positional[1];
  std::int32_t item_count = 0;
  if (auto counted = OpenForReading(archive_path)) {
    item_count = counted->item_count();
  } else {
    return kFailure;
  }
  Progress progress(!quiet && KIV_ISATTY(1) != 0, item_count);
  std::int32_t number = 0, kept = 0;
  bool kept_this = false;
  std::string stopper;
  const archive::ExtractionOutcome outcome = archive::ExtractAllItems(
      destination.c_str(), archive_path.c_str(),
      [&](const archive::ArchiveItem& item, ArchiveResult result) {
        // number is incremented first, so it is the 1-based position of the item being reported.
        ++number;
        const std::string name = Narrow(item.name);
        if (result != ArchiveResult::ArchiveOk) {
          // Only the last failing item is kept. Its text names the item's number and, when the
          // name is not empty, the name.
          stopper = "item " + std::to_string(number) + (name.empty() ? "" : " (" + name + ")") + ": " + Reason(result);
        } else {
          progress.Item(item);
        }
        // kept_this carries the -n decision from the target callback to this result callback,
        // which adds it to kept and clears it. The summary subtracts kept from outcome.extracted.
        kept += kept_this ? 1 : 0;
        kept_this = false;
      },
      [&](const archive::ArchiveItem& item, const WString& target) {
        // -n: an existing file stays; folders are only ever made.
        kept_this = keep && !(item.attributes & platform::kAttributeDirectory) && platform::PathExists(target.c_str());
        return !kept_this;
      });
  progress.End();
  if (!outcome.opened) return FailOn(archive_path, "not a zip archive, or its items cannot be counted");
  // The library refused for lack of space before writing anything, and this reports the declared
  // and available byte counts.
  if (outcome.no_room) {
    return FailOn(archive_path, "its items declare " + std::to_string(outcome.no_room->declared) +
                                    " bytes, more than the " + std::to_string(outcome.no_room->available) +
                                    " bytes free for " + Narrow(destination) + "; nothing was extracted");
  }
  if (!quiet) {
    PrintLine(std::to_string(outcome.extracted - kept) + " of " + std::to_string(outcome.item_count) +
              " items extracted to " + Narrow(destination) +
              (kept > 0 ? " (" + std::to_string(kept) + " existing files kept)" : ""));
  }
  if (outcome.ended_by == ArchiveResult::ArchiveOk) return kSuccess;
  // Exit status 1 whenever the run ended at an item other than with ArchiveOk, even though some
  // items may already have been written.
  return Fail("stopped at " + stopper, "the items after it were not extracted");
}

// Chooses extraction, listing or testing, and rejects conflicting options before touching any
// archive. With -l or -t, every named archive is processed; placing "&& all" after the call keeps
// a failed archive from skipping the rest.
int Unzip(const Args& args) {
  const bool list = args.Has("list"), test = args.Has("test");
  if (!list && !test) return Extract(args);
  if (list && test) return UsageFail("unzip", "-l and -t exclude each other");
  if (args.Has("never-overwrite") || args.Has("overwrite")) return UsageFail("unzip", "-n and -o go with extraction");
  if (list && args.Has("quiet")) return UsageFail("unzip", "-q goes with -t or extraction");
  bool all = true;
  for (const WString& path : args.positional) {
    all = (list ? List(path, args.Has("json")) : Test(path, args.Has("json"), args.Has("quiet"))) && all;
  }
  return all ? kSuccess : kFailure;
}

}  // namespace

// At least 1 and at most SIZE_MAX positional arguments, because -l and -t take any number of
// archives; Extract itself requires exactly 2.
int RunUnzip(const Words& words) {
  return RunCommand({"unzip",
                     {{"list", false, 'l'},
                      {"test", false, 't'},
                      {"quiet", false, 'q'},
                      {"never-overwrite", false, 'n'},
                      {"overwrite", false, 'o'},
                      {"json", false}},
                     1,
                     SIZE_MAX,
                     "usage: kivtool unzip [-q] [-n | -o] ARCHIVE DEST\n"
                     "       kivtool unzip -l [--json] ARCHIVE...\n"
                     "       kivtool unzip -t [-q] [--json] ARCHIVE...\n"
                     "\n"
                     "extracts every item of the zip archive into DEST as the library does: in the\n"
                     "archive's order, ending at the first item that cannot be extracted (a refused\n"
                     "name, corrupted or encrypted data, a read-only file in its place), replacing\n"
                     "existing files (-o, the default) or keeping them (-n). Shows its progress on a\n"
                     "terminal for long archives, then how many items were extracted and what\n"
                     "stopped the run (-q: only what stopped it). Refuses, writing nothing, an archive\n"
                     "whose declared sizes exceed the free space for DEST. Exit status 1 when it refused\n"
                     "or stopped early, where UnZipAllFile returns 0.\n"
                     "\n"
                     "-l  lists the items: size, packed size, method, time, CRC-32, name, and why\n"
                     "    extraction would stop at an item\n"
                     "-t  fails every item extraction would refuse (its name, encryption, damage),\n"
                     "    reads every other item's data and checks it as extraction does, writing\n"
                     "    nothing; '<name>: OK' or '<name>: FAILED (why)' for each (-q: only\n"
                     "    failures), a summary on standard error, exit status 1 when any failed\n"
                     "--json  one JSON object an archive, on one line\n"},
                    words, Unzip);
}

}  // namespace kiv::tool
