// OpenKivEncodeFile of a 1 MiB encoded data file (read, Base64, nibble text,
// nesting check, parse) beside TinyXML's own parse of the same XML text in
// memory. Both count the XML text's bytes, so the ratio library/peer says
// what the decoding costs on top of the parse.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "KivUtils.h"
#include "encoding/composite_codes.h"
#include "encoding/tinyxml.h"
#include "ratio_reporter.h"

namespace {

using kiv::bench::PrintRatio;
using kiv::bench::RatioReporter;

const char kLibraryOpen[] = "open/KivUtils_OpenKivEncodeFile";
const char kTinyXmlParse[] = "open/TinyXML_Parse";

// A safety library of about 1 MiB: many permission entries.
std::string DocumentText() {
  std::string text = "<?xml version=\"1.0\" encoding=\"gb2312\" ?>\n<safetylibrary>\n<apkpermissions>\n";
  for (int i = 0; text.size() < (1 << 20) - 200; ++i) {
    text += "  <permission name=\"android.permission.PERMISSION_" + std::to_string(i) +
            "\" description=\"Allows the application to do thing number " + std::to_string(i) + ".\"/>\n";
  }
  text += "</apkpermissions>\n</safetylibrary>\n";
  return kiv::encoding::PadForDataFile(text);
}

struct Fixture {
  std::string xml = DocumentText();
  std::filesystem::path file = std::filesystem::temp_directory_path() / "kivutils-encoding-bench.dat";
  std::u16string wide_file;

  Fixture() {
    std::ofstream(file, std::ios::binary) << kiv::encoding::EncodeDataFileText(xml);
    wide_file = file.u16string();
  }
  ~Fixture() { std::filesystem::remove(file); }
};

Fixture* g_fixture = nullptr;

void LibraryOpen(benchmark::State& state) {
  for (auto _ : state) {
    KivXmlDocument* document = OpenKivEncodeFile(g_fixture->wide_file.c_str());
    if (document == nullptr) {
      state.SkipWithError("the data file did not load");
      break;
    }
    CloseKivEncodeFile(document);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * g_fixture->xml.size()));
}

void TinyXmlParse(benchmark::State& state) {
  for (auto _ : state) {
    TiXmlDocument document;
    document.Parse(g_fixture->xml.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
    benchmark::DoNotOptimize(document.RootElement());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * g_fixture->xml.size()));
}

}  // namespace

int main(int argc, char** argv) {
  Fixture fixture;
  g_fixture = &fixture;
  benchmark::RegisterBenchmark(kLibraryOpen, LibraryOpen)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark(kTinyXmlParse, TinyXmlParse)->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  std::printf("\nEncoded data file of %zu XML bytes\n", fixture.xml.size());
  PrintRatio(reporter, kLibraryOpen, kTinyXmlParse);
  return 0;
}
