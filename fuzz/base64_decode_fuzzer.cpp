// The lenient Base64 decoder on any text and any count (which may run past
// the text, as a count that includes the terminator does), and the encoder's
// output decoding back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "encoding/base64.h"
#include "encoding/composite_codes.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::size_t extra = data[0] % 8;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

  const std::size_t count = text.size() + extra;
  const std::string decoded = kiv::encoding::Base64DecodeBytes(text, count);
  const std::size_t groups = count < 3 ? 0 : (count + 1) / 4;
  if (decoded.size() != 3 * groups) std::abort();

  const std::string encoded = kiv::encoding::Base64EncodeBytes(text);
  if (encoded.size() != (text.size() + 2) / 3 * 4) std::abort();
  const std::string back = kiv::encoding::Base64DecodeBytes(encoded, encoded.size());
  if (back.compare(0, text.size(), text) != 0) std::abort();
  for (std::size_t i = text.size(); i < back.size(); ++i) {
    if (back[i] != '\0') std::abort();
  }

  // The composite code of data files accepts a text only when the decoded
  // length is exactly half the Base64 bytes, less the terminator.
  const std::string_view file_text(text.c_str());
  const std::string nibble_decoded = kiv::encoding::DecodeEncodedText(file_text);
  if (!nibble_decoded.empty()) {
    const std::size_t file_groups = (file_text.size() + 1) / 4;
    if (file_text.size() % 4 == 3 || nibble_decoded.size() + 1 != 3 * file_groups / 2) std::abort();
  }
  return 0;
}
