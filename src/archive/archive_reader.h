// The archive reader: items of a zip archive as records with safe relative
// names, Windows attributes and file times, and their data written to files.
// minizip walks the central directory and the local headers; the reader
// reads and checks every entry's data itself (size, CRC-32, overlap with
// other entries), since minizip 1.1 checks too little and copies raw data a
// byte at a time.
#ifndef KIV_ARCHIVE_ARCHIVE_READER_H
#define KIV_ARCHIVE_ARCHIVE_READER_H

#include <libdeflate.h>
#include <unzip.h>
#include <zlib.h>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "archive/archive_file.h"
#include "archive/archive_item.h"
#include "platform/platform.h"
#include "platform/wide.h"

namespace kiv::archive {

// What extraction needs of an entry beyond its record.
struct EntryFacts {
  std::uint32_t flags;  // general-purpose bits: bit 0 marks encryption
  std::uint32_t method;
  std::uint32_t crc;
  std::uint64_t compressed_size;
  std::uint64_t uncompressed_size;
  std::uint64_t data_start;  // where the stored data begins in the file
  std::uint64_t span_start;  // local header through the end of the stored data
  std::uint64_t span_end;
};

// A block that only grows, left uninitialised.
class ScratchBuffer {
 public:
  // False when the memory is not there; the block is then gone.
  bool Reserve(std::size_t size);
  unsigned char* data() const { return bytes_.get(); }

 private:
  std::unique_ptr<unsigned char[]> bytes_;
  std::size_t capacity_ = 0;
};

// Where an entry's data goes: counted against the declared size, summed
// into the CRC-32, and written to the file, if there is one.
class DataSink {
 public:
  DataSink(const EntryFacts& facts, platform::OutputFile* out);
  // Fails the entry when the data runs past its declared size or the write fails.
  ArchiveResult Take(const unsigned char* bytes, std::size_t count);
  // Whether all the data came and matches the CRC-32.
  ArchiveResult Verdict() const;

 private:
  const EntryFacts& facts_;
  platform::OutputFile* out_;
  std::uint64_t total_ = 0;
  std::uint32_t crc_ = 0;
};

// Entries whose data and compressed data each fit in this many bytes are
// inflated in one piece (libdeflate), larger ones streamed (zlib).
constexpr std::uint64_t kWholeInflateLimit = 64 << 20;

class ArchiveReader {
 public:
  ~ArchiveReader();

  std::int32_t item_count() const { return item_count_; }
  const WString& root_directory() const { return root_directory_; }

  // The sum of the uncompressed sizes the central directory declares, over
  // the entries it holds before any damage.
  std::uint64_t DeclaredSize();

  ArchiveResult ReadItemInfo(std::int32_t index, ArchiveItem& item);
  ArchiveResult ExtractItem(std::int32_t index, const WChar* target_path);
  // The record with the entry's facts, for tools that list an archive.
  ArchiveResult ReadItemFacts(std::int32_t index, ArchiveItem& item, EntryFacts& facts);
  // Reads the item's data and checks it as extraction does (encryption,
  // overlap, size, CRC-32), writing nothing.
  ArchiveResult TestItem(std::int32_t index);
  // minizip's entry; -1 after a walk of the central directory failed.
  std::int32_t current_entry() const { return current_entry_; }
  // Another bound for inflating in one piece (0: everything streams), for
  // the tests and the fuzz target that hold both ways to the same checks.
  void set_whole_inflate_limit(std::uint64_t bytes) { whole_inflate_limit_ = bytes; }
  // How many extracted files that replace one wait, complete under their
  // temporary names, to be flushed together and then renamed (1: each file
  // on its own, the default). A flush of many files waits about as long as
  // one. A new file takes its name at once, without a flush.
  void set_files_per_flush(std::size_t files) { files_per_flush_ = files == 0 ? 1 : files; }
  // The destination held nothing when the extraction began: a file stands
  // at an item's path only if this extraction, or another program
  // meanwhile, put it there (the rename finds it then).
  void set_destination_held_nothing(bool nothing) { destination_held_nothing_ = nothing; }
  // Flushes the files that wait, then renames each to its name and syncs
  // their folders. A file that does not flush is removed, and so are the
  // ones after it: false then, the files before it are placed.
  bool PlaceWrittenFiles();

 private:
  friend std::unique_ptr<ArchiveReader> OpenArchiveReader(const WChar* path);
  ArchiveReader() = default;

  ArchiveResult PositionOn(std::int32_t index);
  ArchiveResult DescribeCurrentEntry(ArchiveItem& item, EntryFacts& facts);
  ArchiveResult ClaimSpan(std::int32_t index, const EntryFacts& facts);
  ArchiveResult ExtractFile(const ArchiveItem& item, const EntryFacts& facts, const WChar* target_path);
  ArchiveResult CopyData(const EntryFacts& facts, platform::OutputFile* out);  // none: data checked only
  unsigned char* StreamBuffers();  // the extraction buffer, then the input buffer
  ArchiveResult CopyStored(const EntryFacts& facts, DataSink& sink);
  // Whether the entry is to be inflated in one piece, with its memory ready.
  bool ReserveWholeInflate(const EntryFacts& facts);
  ArchiveResult InflateWhole(const EntryFacts& facts, DataSink& sink);
  ArchiveResult InflateStreamed(const EntryFacts& facts, DataSink& sink);

  unzFile archive_ = nullptr;  // none for an archive of no items
  // The file under archive_. minizip only borrows it: unzOpen2_64 does not
  // close it when its own allocation fails.
  std::unique_ptr<ArchiveFile> file_;
  std::int32_t item_count_ = 0;
  std::int32_t current_entry_ = -1;  // minizip's entry; -1 when unknown
  std::int32_t cached_index_ = -1;
  ArchiveItem cached_item_{};
  EntryFacts cached_facts_{};
  WString root_directory_;
  std::unique_ptr<unsigned char[]> buffer_;  // extraction buffer and input, allocated once
  WString last_directory_;                   // the folder last made ready for a file
  std::unique_ptr<z_stream> inflater_;
  struct DecompressorDeleter {
    void operator()(libdeflate_decompressor* decompressor) const { libdeflate_free_decompressor(decompressor); }
  };
  std::unique_ptr<libdeflate_decompressor, DecompressorDeleter> decompressor_;
  ScratchBuffer whole_input_;   // the compressed data of an entry inflated in one piece
  ScratchBuffer whole_output_;  // and its data; both kept for the next entry
  std::uint64_t whole_inflate_limit_ = kWholeInflateLimit;
  // Byte ranges of the entries extracted so far, by start: to refuse entries
  // that share their data with another (the overlapping-entries bomb).
  std::map<std::uint64_t, std::pair<std::uint64_t, std::int32_t>> claimed_spans_;
  std::vector<platform::OutputFile> unplaced_;  // written, waiting for PlaceWrittenFiles
  std::size_t files_per_flush_ = 1;
  bool destination_held_nothing_ = false;
};

// None when the file does not open or is not a zip archive. An archive of
// nothing but its end record has no items.
std::unique_ptr<ArchiveReader> OpenArchiveReader(const WChar* path);

// Index -1 asks for the item count (in the record's index).
ArchiveResult ReadArchiveItemInfo(ArchiveReader* reader, std::int32_t index, ArchiveItem* item);
ArchiveResult ExtractArchiveItem(ArchiveReader* reader, std::int32_t index, const WChar* target_path);
ArchiveResult CloseArchiveReader(std::unique_ptr<ArchiveReader> reader);

}  // namespace kiv::archive

#endif
