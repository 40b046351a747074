// Zip archives for tests, byte by byte: every field that a reader must not
// trust can be set to a wrong value.
#ifndef KIV_TESTS_SUPPORT_ZIP_WRITER_H
#define KIV_TESTS_SUPPORT_ZIP_WRITER_H

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kiv::test {

constexpr std::uint16_t kMadeOnDos = 20;            // host 0, version 2.0
constexpr std::uint16_t kMadeOnUnix = 3 << 8 | 30;  // host 3
constexpr std::uint32_t UnixMode(std::uint32_t mode) { return mode << 16; }

struct ZipEntry {
  ZipEntry() = default;
  ZipEntry(std::string entry_name, std::string entry_data, std::uint16_t entry_method = 8)
      : name(std::move(entry_name)), data(std::move(entry_data)), method(entry_method) {}

  // Made on a Unix host with the given mode ("S_IFREG | 0644" as 0100644).
  static ZipEntry Unix(std::string entry_name, std::string entry_data, std::uint32_t mode) {
    ZipEntry entry(std::move(entry_name), std::move(entry_data));
    entry.version_made_by = kMadeOnUnix;
    entry.external_attributes = UnixMode(mode);
    return entry;
  }

  std::string name;
  std::string data;
  std::uint16_t method = 8;  // 0 stored, 8 deflated, anything else as given
  std::uint16_t flags = 0;
  std::uint16_t version_made_by = kMadeOnDos;
  std::uint32_t external_attributes = 0x20;
  std::uint16_t dos_date = (2021 - 1980) << 9 | 6 << 5 | 15;  // 2021-06-15
  std::uint16_t dos_time = 10 << 11 | 30 << 5 | 4;            // 10:30:08
  std::string local_extra;
  // Faults: values written instead of the true ones.
  std::optional<std::uint32_t> crc;
  std::optional<std::uint32_t> uncompressed_size;   // in both headers
  std::optional<std::uint32_t> compressed_size;     // in both headers
  std::optional<std::string> stored_bytes;          // the entry's data as stored
  std::optional<std::uint16_t> local_method;        // the local header's method
  std::optional<std::uint16_t> local_extra_length;  // the local header's extra length
  // The central record points at the local header of an earlier entry.
  std::optional<std::size_t> share_local_header_of;
};

std::string BuildZip(const std::vector<ZipEntry>& entries);

// `data` as a raw deflate stream, as BuildZip stores a deflated entry.
std::string RawDeflate(const std::string& data);

// An end record whose entry counts say `count` instead of the real number.
std::string BuildZipClaimingCount(const std::vector<ZipEntry>& entries, std::uint16_t count);

// The "UT" extended time stamp block with the given times present.
std::string ExtendedTimestampBlock(std::optional<std::int32_t> write, std::optional<std::int32_t> access,
                                   std::optional<std::int32_t> creation);

// An extra-field block of any id with `size` data bytes.
std::string ExtraBlock(std::uint16_t id, std::size_t size);

}  // namespace kiv::test

#endif
