// The installer usage record: the host's counters and identifier as a styled
// JSON text, made URL-safe behind a version tag.
#ifndef KIV_USAGE_USAGE_RECORD_H
#define KIV_USAGE_USAGE_RECORD_H

#include <cstddef>
#include <string>

#include "KivUtils.h"
#include "platform/wide.h"

namespace kiv::usage {

// The longest host identifier the record keeps, in bytes of its ANSI form.
constexpr std::size_t kMaxHostIdBytes = 32;

// The identifier in the calling thread's ANSI code page, cut to at most
// `maxBytes` bytes, never inside a character: a character that would not fit
// whole ends the text.
std::string HostIdBytes(WStringView hostId, std::size_t maxBytes = kMaxHostIdBytes);

// The record as jsoncpp's styled writer writes it: eleven members in name
// order, one a line, ending with a line feed.
std::string UsageRecordJson(const KivInstallerUiRecord& record, const std::string& hostId);

// "KIVVER=1000&UIRECORDINFO=" and the URL form of the JSON text; empty when
// the text could not be encoded.
std::string UsageRecordText(const KivInstallerUiRecord& record, WStringView hostId);

}  // namespace kiv::usage

#endif
