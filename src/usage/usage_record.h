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

// The part of the identifier the record keeps: its first characters whose
// forms in the calling thread's ANSI code page fit in `maxBytes` bytes
// together. A character that would not fit whole ends it; one without a form
// in the code page counts as the default character it would become there.
WStringView KeptHostId(WStringView hostId, std::size_t maxBytes = kMaxHostIdBytes);

// The kept part as the record carries it: UTF-8 of the host's own characters,
// whatever the code page (an unpaired surrogate becomes U+FFFD).
std::string HostIdText(WStringView hostId);

// The record as jsoncpp's styled writer writes it: eleven members in name
// order, one a line, ending with a line feed. `hostId` is UTF-8, written
// with \u escapes beyond ASCII.
std::string UsageRecordJson(const KivInstallerUiRecord& record, const std::string& hostId);

// "KIVVER=1000&UIRECORDINFO=" and the URL form of the JSON text; empty when
// the text could not be encoded.
std::string UsageRecordText(const KivInstallerUiRecord& record, WStringView hostId);

}  // namespace kiv::usage

#endif
