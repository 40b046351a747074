#include "archive/archive_reader.h"

#include <libdeflate.h>

#include <cstdint>
#include <new>
#include <string>

#include "archive/archive_file.h"
#include "archive/directory_chain.h"
#include "archive/item_metadata.h"
#include "archive/item_name.h"
#include "common/byte_order.h"
#include "common/deflate_routines.h"

namespace kiv::archive {

namespace {

using R = ArchiveResult;

constexpr std::size_t kBufferSize = 16384;       // inflated data, as it goes to the file
constexpr std::size_t kInputBufferSize = 65536;  // stored data, as it comes from the archive
constexpr std::size_t kWholePieceSize = 262144;  // data inflated in one piece, as it goes to the file
constexpr std::uint64_t kLocalHeaderSize = 30;
constexpr std::uint32_t kEncryptedFlag = 0x1;

// minizip cannot open an archive that is nothing but its end record (the
// record at offset 0 reads as "not found"): 22 bytes, a comment, no items.
bool IsEmptyArchive(platform::InputFile& file, std::uint64_t size) {
  constexpr std::uint64_t kEndRecordSize = 22;
  if (size < kEndRecordSize || size > kEndRecordSize + 0xFFFF) return false;
  std::uint8_t record[kEndRecordSize];
  if (file.ReadAt(0, record, sizeof record) != sizeof record) return false;
  const auto word = [&](std::size_t at) { return static_cast<unsigned>(record[at] | record[at + 1] << 8); };
  return LoadLittleEndian32(record) == 0x06054b50 && word(4) == 0 && word(6) == 0 && word(8) == 0 && word(10) == 0 &&
         word(20) == size - kEndRecordSize;
}

std::uint32_t ClampTo32(std::uint64_t value) {
  return value > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(value);
}

void CopyName(const WString& name, ArchiveItem& item) {
  const std::size_t length = name.size() < kPathCapacity ? name.size() : kPathCapacity - 1;
  name.copy(item.name, length);
  item.name[length] = 0;
}

}  // namespace

bool ScratchBuffer::Reserve(std::size_t size) {
  if (size <= capacity_ && bytes_) return true;
  bytes_.reset();
  capacity_ = 0;
  bytes_.reset(new (std::nothrow) unsigned char[size > 0 ? size : 1]);
  if (!bytes_) return false;
  capacity_ = size;
  return true;
}

DataSink::DataSink(const EntryFacts& facts, platform::OutputFile* out) : facts_(facts), out_(out) {}

ArchiveResult DataSink::Take(const unsigned char* bytes, std::size_t count) {
  // Data past the declared size is a corrupted entry, never written.
  if (count > facts_.uncompressed_size - total_) return R::ArchiveDataError;
  crc_ = libdeflate_crc32(crc_, bytes, count);
  if (out_ != nullptr && !out_->Write(bytes, count)) return R::ArchiveWriteError;
  total_ += count;
  return R::ArchiveOk;
}

ArchiveResult DataSink::Verdict() const {
  return total_ == facts_.uncompressed_size && crc_ == facts_.crc ? R::ArchiveOk : R::ArchiveDataError;
}

ArchiveReader::~ArchiveReader() {
  PlaceWrittenFiles();
  if (archive_ != nullptr) unzClose(archive_);
  if (inflater_) inflateEnd(inflater_.get());
}

ArchiveResult ArchiveReader::PositionOn(std::int32_t index) {
  if (archive_ == nullptr) return R::ArchiveBadEntry;
  if (current_entry_ < 0 || index < current_entry_) {
    if (unzGoToFirstFile(archive_) != UNZ_OK) {
      current_entry_ = -1;
      return R::ArchiveBadEntry;
    }
    current_entry_ = 0;
  }
  // minizip trusts the end record's count: a damaged central directory
  // shows as a header that does not read, never as a loop.
  while (current_entry_ < index) {
    if (unzGoToNextFile(archive_) != UNZ_OK) {
      current_entry_ = -1;
      return R::ArchiveBadEntry;
    }
    ++current_entry_;
  }
  return R::ArchiveOk;
}

ArchiveResult ArchiveReader::DescribeCurrentEntry(ArchiveItem& item, EntryFacts& facts) {
  unz_file_info64 info;
  // minizip leaves a name that fills the buffer unterminated.
  char name[kPathCapacity];
  if (unzGetCurrentFileInfo64(archive_, &info, name, kPathCapacity - 1, nullptr, 0, nullptr, 0) != UNZ_OK) {
    return R::ArchiveBadEntry;
  }
  // A longer name would have to be cut into another one.
  if (info.size_filename > kPathCapacity - 1) return R::ArchiveFileUnavailable;
  if (info.compression_method != 0 && info.compression_method != Z_DEFLATED) return R::ArchiveBadEntry;

  // Opening the entry raw checks its local header against the central
  // record and locates the local extra field; nothing is inflated.
  if (unzOpenCurrentFile2(archive_, nullptr, nullptr, 1) != UNZ_OK) return R::ArchiveBadEntry;
  const int extra_length = unzGetLocalExtrafield(archive_, nullptr, 0);
  std::string extra(extra_length > 0 ? static_cast<std::size_t>(extra_length) : 0, '\0');
  const bool extra_read = extra_length >= 0 &&
                          (extra.empty() || unzGetLocalExtrafield(archive_, extra.data(),
                                                                  static_cast<unsigned>(extra.size())) == extra_length);
  const std::uint64_t data_start = unzGetCurrentFileZStreamPos64(archive_);
  unzCloseCurrentFile(archive_);
  if (!extra_read) return R::ArchiveReadError;

  const WString decoded = DecodeItemName(std::string_view(name, info.size_filename));
  CopyName(SanitizeItemName(decoded), item);
  item.attributes =
      MapAttributes(static_cast<std::uint16_t>(info.version), static_cast<std::uint32_t>(info.external_fa));
  // Many writers mark folders by the trailing separator alone.
  if (!decoded.empty() && IsPathSeparator(decoded.back())) item.attributes |= platform::kAttributeDirectory;

  const auto local = DosDateTimeToFileTime(static_cast<std::uint16_t>(info.dosDate >> 16),
                                           static_cast<std::uint16_t>(info.dosDate & 0xFFFF));
  const std::uint64_t stamp = local ? platform::LocalFileTimeToUtc(*local).value_or(0) : 0;
  platform::FileTimes times{stamp, stamp, stamp};
  ApplyExtendedTimestamp(extra, times);
  item.creation_time = times.creation;
  item.access_time = times.access;
  item.write_time = times.write;
  item.compressed_size = ClampTo32(info.compressed_size);
  item.uncompressed_size = ClampTo32(info.uncompressed_size);

  facts.flags = static_cast<std::uint32_t>(info.flag);
  facts.method = static_cast<std::uint32_t>(info.compression_method);
  facts.crc = static_cast<std::uint32_t>(info.crc);
  facts.compressed_size = info.compressed_size;
  facts.data_start = data_start;
  facts.uncompressed_size = info.uncompressed_size;
  const std::uint64_t header_length = kLocalHeaderSize + info.size_filename + extra.size();
  facts.span_start = data_start >= header_length ? data_start - header_length : 0;
  facts.span_end = info.compressed_size > UINT64_MAX - data_start ? UINT64_MAX : data_start + info.compressed_size;
  return R::ArchiveOk;
}

ArchiveResult ArchiveReader::ReadItemInfo(std::int32_t index, ArchiveItem& item) {
  item.index = 0;
  item.name[0] = 0;
  item.uncompressed_size = 0;
  if (index < -1 || index >= item_count_) return R::ArchiveInvalidCall;
  if (index != -1 && index == cached_index_) {
    item = cached_item_;
    return R::ArchiveOk;
  }
  if (index == -1) {
    item = ArchiveItem{};
    item.index = item_count_;
    return R::ArchiveOk;
  }
  ArchiveResult result = PositionOn(index);
  if (result != R::ArchiveOk) return result;
  ArchiveItem fresh{};
  EntryFacts facts{};
  result = DescribeCurrentEntry(fresh, facts);
  if (result != R::ArchiveOk) return result;
  fresh.index = current_entry_;
  cached_item_ = fresh;
  cached_facts_ = facts;
  cached_index_ = index;
  item = fresh;
  return R::ArchiveOk;
}

std::uint64_t ArchiveReader::DeclaredSize() {
  std::uint64_t total = 0;
  if (archive_ == nullptr) return total;
  current_entry_ = -1;  // the walk leaves minizip elsewhere
  for (int status = unzGoToFirstFile(archive_); status == UNZ_OK; status = unzGoToNextFile(archive_)) {
    unz_file_info64 info;
    if (unzGetCurrentFileInfo64(archive_, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) break;
    total = info.uncompressed_size > UINT64_MAX - total ? UINT64_MAX : total + info.uncompressed_size;
  }
  return total;
}

ArchiveResult ArchiveReader::ClaimSpan(std::int32_t index, const EntryFacts& facts) {
  // The claimed spans never overlap one another, so only the neighbours of
  // the new span can overlap it.
  auto next = claimed_spans_.upper_bound(facts.span_start);
  if (next != claimed_spans_.end() && next->first < facts.span_end && next->second.second != index) {
    return R::ArchiveBadEntry;
  }
  if (next != claimed_spans_.begin()) {
    auto previous = std::prev(next);
    if (previous->second.first > facts.span_start && previous->second.second != index) return R::ArchiveBadEntry;
  }
  claimed_spans_[facts.span_start] = {facts.span_end, index};
  return R::ArchiveOk;
}

ArchiveResult ArchiveReader::ExtractItem(std::int32_t index, const WChar* target_path) {
  if (index < 0 || index >= item_count_ || IsNullOrEmpty(target_path)) return R::ArchiveInvalidCall;
  ArchiveResult result = PositionOn(index);
  if (result != R::ArchiveOk) return result;
  ArchiveItem item;
  result = ReadItemInfo(index, item);
  if (result != R::ArchiveOk) return result;
  const WChar* root = IsAbsolutePath(target_path) ? nullptr : root_directory_.c_str();
  if (item.attributes & platform::kAttributeDirectory) {
    CreateDirectoryChain(root, target_path);
    return R::ArchiveOk;
  }
  return ExtractFile(item, cached_facts_, target_path);
}

ArchiveResult ArchiveReader::ExtractFile(const ArchiveItem& item, const EntryFacts& facts, const WChar* target_path) {
  const WStringView target(target_path);
  std::size_t split = target.size();
  while (split > 0 && !IsPathSeparator(target[split - 1])) --split;
  const WString directory(target.substr(0, split));
  const WStringView file_name = target.substr(split);
  const bool absolute = !directory.empty() && IsAbsolutePath(directory.c_str());
  WString full_name = absolute ? WString() : root_directory_;
  full_name.append(directory).append(file_name);
  if (!HasFileName(target) || full_name.size() >= kPathCapacity) return R::ArchiveFileUnavailable;
  // Items come folder by folder: a folder made ready for the last file needs
  // no second look.
  WString qualified_directory = full_name.substr(0, full_name.size() - file_name.size());
  if (qualified_directory != last_directory_) {
    CreateDirectoryChain(absolute ? nullptr : root_directory_.c_str(), directory.c_str());
    last_directory_ = std::move(qualified_directory);
  }

  // minizip never decrypts: an encrypted entry would come out as ciphertext.
  if (facts.flags & kEncryptedFlag) return R::ArchiveWrongPassword;
  const ArchiveResult claimed = ClaimSpan(cached_index_, facts);
  if (claimed != R::ArchiveOk) return claimed;

  // The data takes the target's name only once its size and CRC-32 checked:
  // an item that fails leaves no file, and leaves a file that stood there.
  auto out = platform::OutputFile::Create(full_name.c_str(), item.attributes, destination_held_nothing_);
  if (!out && !unplaced_.empty()) {
    // The files that wait hold descriptors, which may have run out.
    if (!PlaceWrittenFiles()) return R::ArchiveWriteError;
    if (auto again = platform::OutputFile::Create(full_name.c_str(), item.attributes, destination_held_nothing_)) {
      out.emplace(std::move(*again));
    }
  }
  if (!out) return R::ArchiveFileUnavailable;
  const ArchiveResult copied = CopyData(facts, &*out);
  if (copied != R::ArchiveOk) {
    out->Discard();
    return copied;
  }
  out->Finish({item.creation_time, item.access_time, item.write_time});
  // A new file takes its name at once; one that replaces a file waits to be
  // flushed with others first, so that no crash loses the old one.
  switch (out->PlaceIfNew()) {
    case platform::OutputFile::Placing::kPlaced:
      return R::ArchiveOk;
    case platform::OutputFile::Placing::kRefused:
      return R::ArchiveFileUnavailable;
    case platform::OutputFile::Placing::kFailed:
      return R::ArchiveWriteError;
    case platform::OutputFile::Placing::kReplaces:
      break;
  }
  unplaced_.push_back(std::move(*out));
  if (unplaced_.size() < files_per_flush_) return R::ArchiveOk;
  return PlaceWrittenFiles() ? R::ArchiveOk : R::ArchiveWriteError;
}

bool ArchiveReader::PlaceWrittenFiles() {
  // Also called by the destructor, while an exception unwinds: nothing may
  // leave here. Memory that runs out on the way fails the placing, and the
  // files not yet placed are removed.
  bool all = false;
  try {
    const std::size_t flushed = platform::OutputFile::FlushAll(unplaced_);
    std::vector<WString> placed;
    placed.reserve(flushed);
    for (std::size_t i = 0; i < flushed; ++i) {
      if (unplaced_[i].Place()) placed.push_back(unplaced_[i].path());
    }
    all = placed.size() == unplaced_.size();
    platform::OutputFile::SyncFoldersOf(placed);
  } catch (...) {
    all = false;
  }
  unplaced_.clear();  // discards the rest
  return all;
}

ArchiveResult ArchiveReader::ReadItemFacts(std::int32_t index, ArchiveItem& item, EntryFacts& facts) {
  const ArchiveResult result = ReadItemInfo(index, item);
  facts = result == R::ArchiveOk && index >= 0 ? cached_facts_ : EntryFacts{};
  return result;
}

ArchiveResult ArchiveReader::TestItem(std::int32_t index) {
  if (index < 0) return R::ArchiveInvalidCall;
  ArchiveItem item;
  ArchiveResult result = ReadItemInfo(index, item);
  if (result != R::ArchiveOk || (item.attributes & platform::kAttributeDirectory)) return result;
  if (cached_facts_.flags & kEncryptedFlag) return R::ArchiveWrongPassword;
  result = ClaimSpan(cached_index_, cached_facts_);
  return result != R::ArchiveOk ? result : CopyData(cached_facts_, nullptr);
}

ArchiveResult ArchiveReader::CopyData(const EntryFacts& facts, platform::OutputFile* out) {
  // Stored data that runs past the end of the archive is corrupted, however
  // early its stream ends.
  if (facts.compressed_size > file_->size() || facts.data_start > file_->size() - facts.compressed_size) {
    return R::ArchiveDataError;
  }
  DataSink sink(facts, out);
  ArchiveResult result;
  if (facts.method == 0) {
    result = CopyStored(facts, sink);
  } else if (ReserveWholeInflate(facts)) {
    result = InflateWhole(facts, sink);
  } else {
    result = InflateStreamed(facts, sink);
  }
  return result != R::ArchiveOk ? result : sink.Verdict();
}

unsigned char* ArchiveReader::StreamBuffers() {
  if (!buffer_) buffer_.reset(new unsigned char[kBufferSize + kInputBufferSize]);
  return buffer_.get();
}

ArchiveResult ArchiveReader::CopyStored(const EntryFacts& facts, DataSink& sink) {
  unsigned char* const input = StreamBuffers() + kBufferSize;
  for (std::uint64_t offset = facts.data_start, left = facts.compressed_size; left > 0;) {
    const std::size_t count = left < kInputBufferSize ? static_cast<std::size_t>(left) : kInputBufferSize;
    if (!file_->ReadExactly(offset, input, count)) return R::ArchiveDataError;
    const ArchiveResult result = sink.Take(input, count);
    if (result != R::ArchiveOk) return result;
    offset += count;
    left -= count;
  }
  return R::ArchiveOk;
}

bool ArchiveReader::ReserveWholeInflate(const EntryFacts& facts) {
  if (facts.uncompressed_size > whole_inflate_limit_ || facts.compressed_size > whole_inflate_limit_) return false;
  if (!decompressor_) decompressor_.reset(libdeflate_alloc_decompressor());
  // Without the memory the entry streams, as a larger one does.
  return decompressor_ && whole_input_.Reserve(static_cast<std::size_t>(facts.compressed_size)) &&
         whole_output_.Reserve(static_cast<std::size_t>(facts.uncompressed_size));
}

ArchiveResult ArchiveReader::InflateWhole(const EntryFacts& facts, DataSink& sink) {
  const auto input_size = static_cast<std::size_t>(facts.compressed_size);
  const auto output_size = static_cast<std::size_t>(facts.uncompressed_size);
  if (!file_->ReadExactly(facts.data_start, whole_input_.data(), input_size)) return R::ArchiveDataError;
  // Without a place for the actual size, libdeflate insists on the declared
  // one: a stream that ends before it or runs past it fails, as it does
  // streamed. Data after the end of the stream is ignored, as it is there.
  if (libdeflate_deflate_decompress(decompressor_.get(), whole_input_.data(), input_size, whole_output_.data(),
                                    output_size, nullptr) != LIBDEFLATE_SUCCESS) {
    return R::ArchiveDataError;
  }
  // In pieces that stay in the cache between the CRC-32 and the write.
  for (std::size_t done = 0; done < output_size; done += kWholePieceSize) {
    const std::size_t count = output_size - done < kWholePieceSize ? output_size - done : kWholePieceSize;
    const ArchiveResult result = sink.Take(whole_output_.data() + done, count);
    if (result != R::ArchiveOk) return result;
  }
  return R::ArchiveOk;
}

ArchiveResult ArchiveReader::InflateStreamed(const EntryFacts& facts, DataSink& sink) {
  unsigned char* const output = StreamBuffers();
  unsigned char* const input = output + kBufferSize;
  if (!inflater_) {
    inflater_.reset(new z_stream{});
    if (inflateInit2(inflater_.get(), -MAX_WBITS) != Z_OK) {
      inflater_.reset();
      return R::ArchiveDataError;
    }
  } else if (inflateReset(inflater_.get()) != Z_OK) {
    return R::ArchiveDataError;
  }
  z_stream& stream = *inflater_;
  stream.avail_in = 0;
  std::uint64_t offset = facts.data_start;
  std::uint64_t stored_left = facts.compressed_size;
  bool input_ended = false;
  int status;
  do {
    if (stream.avail_in == 0 && !input_ended) {
      const std::size_t count =
          stored_left < kInputBufferSize ? static_cast<std::size_t>(stored_left) : kInputBufferSize;
      if (count > 0 && !file_->ReadExactly(offset, input, count)) return R::ArchiveDataError;
      offset += count;
      stored_left -= count;
      input_ended = count == 0;
      stream.next_in = input;
      stream.avail_in = static_cast<uInt>(count);
    }
    stream.next_out = output;
    stream.avail_out = kBufferSize;
    status = inflate(&stream, Z_NO_FLUSH);
    if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) return R::ArchiveDataError;
    const std::size_t produced = kBufferSize - stream.avail_out;
    if (produced > 0) {
      const ArchiveResult result = sink.Take(output, produced);
      if (result != R::ArchiveOk) return result;
    } else if (status == Z_BUF_ERROR && input_ended) {
      return R::ArchiveDataError;  // the stored data ends inside the stream
    }
  } while (status != Z_STREAM_END);
  return R::ArchiveOk;
}

std::unique_ptr<ArchiveReader> OpenArchiveReader(const WChar* path) {
  if (IsNullOrEmpty(path)) return nullptr;
  common::ChooseDeflateRoutines();
  std::unique_ptr<ArchiveReader> reader(new ArchiveReader);
  reader->root_directory_ = platform::CurrentDirectory();
  if (!reader->root_directory_.empty() && !IsPathSeparator(reader->root_directory_.back())) {
    reader->root_directory_.push_back('\\');
  }
  // A root that does not fit leaves relative paths to the system, which
  // resolves them against the same current directory.
  if (reader->root_directory_.size() >= kPathCapacity) reader->root_directory_.clear();

  auto input = platform::InputFile::Open(path, platform::Sharing::kReaders);
  if (!input) return nullptr;
  const auto size = input->Size();
  if (!size) return nullptr;
  if (IsEmptyArchive(*input, *size)) return reader;

  zlib_filefunc64_def functions = ArchiveFileFunctions();
  reader->file_ = std::make_unique<ArchiveFile>(std::move(*input), *size);
  reader->archive_ = unzOpen2_64(reader->file_.get(), &functions);
  if (reader->archive_ == nullptr) return nullptr;
  unz_global_info64 global;
  if (unzGetGlobalInfo64(reader->archive_, &global) != UNZ_OK) return nullptr;
  reader->item_count_ = global.number_entry > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(global.number_entry);
  return reader;
}

ArchiveResult ReadArchiveItemInfo(ArchiveReader* reader, std::int32_t index, ArchiveItem* item) {
  if (item == nullptr) return R::ArchiveInvalidCall;
  if (reader == nullptr) {
    item->index = 0;
    item->name[0] = 0;
    item->uncompressed_size = 0;
    return R::ArchiveInvalidCall;
  }
  return reader->ReadItemInfo(index, *item);
}

ArchiveResult ExtractArchiveItem(ArchiveReader* reader, std::int32_t index, const WChar* target_path) {
  return reader == nullptr ? R::ArchiveInvalidCall : reader->ExtractItem(index, target_path);
}

ArchiveResult CloseArchiveReader(std::unique_ptr<ArchiveReader> reader) {
  return reader == nullptr ? R::ArchiveInvalidCall : R::ArchiveOk;  // the destructor closes everything
}

}  // namespace kiv::archive
