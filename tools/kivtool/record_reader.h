// A usage record's JSON text read back strictly: one object of exactly the
// record's eleven members, the counters 32-bit integers and the host id a
// text. A reader of its own rather than a general JSON parser: a server
// reads records by the hundred thousand, and anything nested, any other
// member or any other kind of value is no record anyway.
#ifndef KIV_TOOLS_KIVTOOL_RECORD_READER_H
#define KIV_TOOLS_KIVTOOL_RECORD_READER_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kiv::tool {

constexpr std::size_t kRecordMembers = 11;

struct RecordValues {
  std::int32_t counters[kRecordMembers];  // by member, as kRecordMemberNames
  std::string host_id;                    // escapes undone: UTF-8, or the host's bytes
};

// Nothing when the text is a record, with `values` filled; else why not.
std::optional<std::string> ReadRecordJson(std::string_view json, RecordValues& values);

// The record as one line of JSON, members in the library's order (by name),
// without the line end.
void AppendRecordJson(const RecordValues& values, std::string& out);

}  // namespace kiv::tool

#endif
