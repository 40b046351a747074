// The shape measured before parsing is the shape of the tree TinyXML builds,
// on any bytes: the same deepest nesting (never less, or the bound that
// keeps TinyXML off the end of the stack would not hold) and the same most
// attributes on one element. TinyXML parses from a zero-padded buffer, as
// the library has it parse, in a process whose C runtime locale is not "C"
// (KIV_FUZZ_CRT_LOCALE: 0xA0 is white space there), as a host may set it:
// the library binds TinyXML to the "C" locale's classes of bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "encoding/tinyxml.h"
#include "encoding/tree_shape.h"
#include "encoding/xml_shape.h"
#include "support/crt_locale.h"

namespace {

// Deep enough to pass the library's bound, shallow enough for TinyXML's
// recursion on the fuzzer's own stack.
constexpr kiv::encoding::XmlShape kCompared{1000, 4096};

void Differs(const char* what, const kiv::encoding::XmlShape& measured, const kiv::encoding::XmlShape& built) {
  std::fprintf(stderr, "%s: measured depth %zu, attributes %zu; TinyXML built depth %zu, attributes %zu\n", what,
               measured.depth, measured.attributes, built.depth, built.attributes);
  std::abort();
}

bool SetHostileCrtLocale() {
#ifdef KIV_FUZZ_LOCPATH
  setenv("LOCPATH", KIV_FUZZ_LOCPATH, 1);
#endif
  kiv::test::SetCrtLocaleOrExit(KIV_FUZZ_CRT_LOCALE, "isspace(0xA0)");
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool locale_set = SetHostileCrtLocale();
  (void)locale_set;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  input = input.substr(0, input.find('\0'));
  const kiv::encoding::XmlShape measured = kiv::encoding::MeasureXmlShape(input, kCompared);
  if (measured.depth > kCompared.depth || measured.attributes > kCompared.attributes) return 0;

  std::string padded(input);
  padded.append(16, '\0');
  TiXmlDocument document;
  document.Parse(padded.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
  const kiv::encoding::XmlShape built = kiv::encoding::MeasureTreeShape(document);
  if (measured.depth < built.depth) Differs("nesting under-counted", measured, built);
  if (measured.depth != built.depth || measured.attributes != built.attributes) {
    Differs("shape differs", measured, built);
  }
  return 0;
}
