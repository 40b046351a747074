// Exports of the text encodings and the encoded data files.
#include <cstdint>
#include <string>

#include "KivUtils.h"
#include "boundary/export_alias.h"
#include "boundary/export_guard.h"
#include "encoding/base64.h"
#include "encoding/encoded_xml_file.h"
#include "platform/platform.h"

using kiv::boundary::Guarded;

namespace {

// Handles given out by OpenKivEncodeFile are TiXmlDocument pointers cast to the opaque type, so
// casting back recovers the document.
TiXmlDocument* AsDocument(KivXmlDocument* handle) { return reinterpret_cast<TiXmlDocument*>(handle); }

}  // namespace

extern "C" {

// Returns the number of Base64 characters written, not counting the zero written after them. The
// output must hold 4 per started group of 3 input bytes, plus one: for a count of 3, that is 4
// characters and the terminator.
KIV_API int KIV_CALL Base64Encode(const KivWChar* text, uint32_t count, KivWChar* output) {
  if (count == 0 || text == nullptr || output == nullptr) return 0;
  return Guarded(0, [&] {
    std::string ansi = kiv::platform::WideToAnsi(kiv::WStringView(text), kiv::platform::CodePage::kThreadAnsi);
    // The terminator is part of the text's ANSI form; nothing past it is read.
    ansi.push_back('\0');
    // The count is capped at the ANSI length including the terminator: "ab" with a count of 100
    // encodes 3 bytes.
    if (count > ansi.size()) count = static_cast<uint32_t>(ansi.size());
    const std::string base64 = kiv::encoding::Base64EncodeBytes(std::string_view(ansi).substr(0, count));
    for (std::size_t i = 0; i < base64.size(); ++i) output[i] = static_cast<KivWChar>(base64[i]);
    output[base64.size()] = 0;
    return static_cast<int>(base64.size());
  });
}

KIV_API int KIV_CALL Base64Decode(void) { return 0; }

// The caller owns the returned document and hands it back to CloseKivEncodeFile. The result is
// null when loading gives nothing or Guarded falls back.
KIV_API KivXmlDocument* KIV_CALL OpenKivEncodeFile(const KivWChar* path) {
  return Guarded(static_cast<KivXmlDocument*>(nullptr),
                 [&] { return reinterpret_cast<KivXmlDocument*>(kiv::encoding::LoadEncodedXmlFile(path).release()); });
}

// Deleting a null handle does nothing.
KIV_API void KIV_CALL CloseKivEncodeFile(KivXmlDocument* document) {
  Guarded([&] { delete AsDocument(document); });
}

}  // extern "C"

KIV_EXPORT_ALIAS(GetPhoneName, Base64Decode, int, (void))
KIV_EXPORT_ALIAS(CloseSafetyLibrary, CloseKivEncodeFile, void, (KivXmlDocument * document))
