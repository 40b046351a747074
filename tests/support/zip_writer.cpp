/*
 * Builds zip archives in memory in two passes. The first pass writes each entry's local header and
 * stored bytes and records its offset, CRC and sizes. The second pass writes one central record
 * per entry from those records, and an end record then points at that central directory. Each
 * fault an entry sets replaces the true value in the header field it names.
 */
#include "support/zip_writer.h"

#include <zlib.h>

#include <stdexcept>

namespace kiv::test {

namespace {

// Little-endian, as every zip field is: 0x1234 gives 0x34 and then 0x12, and bits above 16 are
// dropped.
void Put16(std::string& out, std::uint32_t value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

// Low half first, so 0x12345678 gives the bytes 78 56 34 12.
void Put32(std::string& out, std::uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

// What the first pass learns about an entry and the central record repeats; offset is where the
// entry's local header starts.
struct Written {
  std::uint32_t offset;
  std::uint32_t crc;
  std::uint32_t compressed_size;
  std::uint32_t uncompressed_size;
};

// The fields that both headers hold, from "version needed" to the name's
// length; only the method may differ between them.
void PutSharedFields(std::string& out, const ZipEntry& entry, const Written& w, std::uint16_t method) {
  Put16(out, 20);
  Put16(out, entry.flags);
  Put16(out, method);
  Put16(out, entry.dos_time);
  Put16(out, entry.dos_date);
  Put32(out, w.crc);
  Put32(out, w.compressed_size);
  Put32(out, w.uncompressed_size);
  Put16(out, static_cast<std::uint32_t>(entry.name.size()));
}

std::string Build(const std::vector<ZipEntry>& entries, std::optional<std::uint16_t> claimed_count) {
  std::string zip;
  std::vector<Written> written;
  for (const ZipEntry& entry : entries) {
    if (entry.share_local_header_of) {
      // Writes no local header or data; the copy makes this central record point at an earlier
      // entry's header, with that entry's CRC and sizes. at() throws for an index that has not
      // been written yet.
      written.push_back(written.at(*entry.share_local_header_of));
      continue;
    }
    // Only method 8 is deflated here; method 0 and any unknown method store the data unchanged.
    const std::string stored =
        entry.stored_bytes ? *entry.stored_bytes : (entry.method == 8 ? RawDeflate(entry.data) : entry.data);
    Written w;
    // The CRC is taken over the uncompressed data, and the sizes default to what is actually
    // written.
    w.crc = entry.crc ? *entry.crc
                      : static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(entry.data.data()),
                                                         static_cast<uInt>(entry.data.size())));
    w.compressed_size = entry.compressed_size ? *entry.compressed_size : static_cast<std::uint32_t>(stored.size());
    w.uncompressed_size =
        entry.uncompressed_size ? *entry.uncompressed_size : static_cast<std::uint32_t>(entry.data.size());
    w.offset = static_cast<std::uint32_t>(zip.size());
    Put32(zip, 0x04034b50);
    PutSharedFields(zip, entry, w, entry.local_method ? *entry.local_method : entry.method);
    Put16(zip,
          entry.local_extra_length ? *entry.local_extra_length : static_cast<std::uint32_t>(entry.local_extra.size()));
    zip += entry.name;
    zip += entry.local_extra;
    zip += stored;
    written.push_back(w);
  }
  const std::uint32_t central_start = static_cast<std::uint32_t>(zip.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const ZipEntry& entry = entries[i];
    const Written& w = written[i];
    Put32(zip, 0x02014b50);
    Put16(zip, entry.version_made_by);
    // The central record always carries entry.method, so setting local_method makes the two
    // headers disagree.
    PutSharedFields(zip, entry, w, entry.method);
    Put16(zip, 0);  // central extra field
    Put16(zip, 0);  // comment
    Put16(zip, 0);  // disk
    Put16(zip, 0);  // internal attributes
    Put32(zip, entry.external_attributes);
    Put32(zip, w.offset);
    zip += entry.name;
  }
  const std::uint32_t central_size = static_cast<std::uint32_t>(zip.size()) - central_start;
  const std::uint16_t count = claimed_count ? *claimed_count : static_cast<std::uint16_t>(entries.size());
  Put32(zip, 0x06054b50);
  Put16(zip, 0);
  Put16(zip, 0);
  Put16(zip, count);
  Put16(zip, count);
  Put32(zip, central_size);
  Put32(zip, central_start);
  Put16(zip, 0);
  return zip;
}

}  // namespace

std::string RawDeflate(const std::string& data) {
  z_stream stream{};
  // Negative window bits make zlib write a raw deflate stream without a header or checksum, which
  // is the form zip stores.
  if (deflateInit2(&stream, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("deflate");
  // deflateBound leaves enough room for a single Z_FINISH call to end the stream; the string is
  // then cut to total_out.
  std::string out(deflateBound(&stream, static_cast<uLong>(data.size())), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

std::string BuildZip(const std::vector<ZipEntry>& entries) { return Build(entries, std::nullopt); }

std::string BuildZipClaimingCount(const std::vector<ZipEntry>& entries, std::uint16_t count) {
  return Build(entries, count);
}

std::string ExtendedTimestampBlock(std::optional<std::int32_t> write, std::optional<std::int32_t> access,
                                   std::optional<std::int32_t> creation) {
  std::string data;
  // With only a write time, the flags are 1 and four time bytes follow, so the block is 4 header
  // bytes plus 5 data bytes.
  data.push_back(static_cast<char>((write ? 1 : 0) | (access ? 2 : 0) | (creation ? 4 : 0)));
  for (const auto& time : {write, access, creation}) {
    if (time) Put32(data, static_cast<std::uint32_t>(*time));
  }
  std::string block;
  Put16(block, 0x5455);
  Put16(block, static_cast<std::uint32_t>(data.size()));
  return block + data;
}

std::string ExtraBlock(std::uint16_t id, std::size_t size) {
  std::string block;
  Put16(block, id);
  Put16(block, static_cast<std::uint32_t>(size));
  return block + std::string(size, '\x5A');
}

}  // namespace kiv::test
