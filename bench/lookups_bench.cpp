// The lookups beside the parse of the document they search:
//   GetRateInfo on a safety library of 50,000 "apkmd5" entries, for a digest
//   near the end, beside TinyXML parsing that document once;
//   GetKivDriverXmlInfo on a catalogue of 2,000 vendors (it loads and parses
//   the catalogue on every call), beside TinyXML parsing it once.
// After the run: the time of each per call and the ratio lookup/parse.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "KivUtils.h"
#include "encoding/composite_codes.h"
#include "encoding/tinyxml.h"
#include "ratio_reporter.h"

namespace {

namespace fs = std::filesystem;

// Sizes of the two documents. The safety library holds one apkmd5 entry per package, and the
// catalogue holds three products per vendor.
constexpr int kPackages = 50000;
constexpr int kVendors = 2000;

// Four 8-digit hex words of n, n*7, n*13 and n*31, 32 characters in all. For n = 1 this is
// 00000001, 00000007, 0000000d and 0000001f run together. The first word is n itself, so no two
// packages share a digest.
std::string Hex32(unsigned n) {
  char text[40];
  std::snprintf(text, sizeof text, "%08x%08x%08x%08x", n, n * 7u, n * 13u, n * 31u);
  return text;
}

// Rates cycle from r0 to r4 with i. The padded text is both what gets encoded into the data file
// and what TinyXML parses.
std::string SafetyLibraryText() {
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"gb2312\" ?>\n<safetylibrary version=\"1\">\n<apkpermissions/>\n<apkmd5>\n";
  for (int i = 0; i < kPackages; ++i) {
    xml += "<e value=\"" + Hex32(static_cast<unsigned>(i)) + "\" rate=\"r" + std::to_string(i % 5) +
           "\" suggest=\"advice\"/>\n";
  }
  xml +=
      "</apkmd5>\n<safetylevel><l scoresMin=\"0\" scoresMax=\"100\" rate=\"x\" suggest=\"y\" starlevel=\"3\"/>"
      "</safetylevel>\n</safetylibrary>\n";
  return kiv::encoding::PadForDataFile(xml);
}

// Vendor and product ids are written as four lowercase hex digits: vendor 2000 becomes 07d0, and
// the products are 0001 to 0003.
std::string CatalogueText() {
  std::string xml = "<?xml version=\"1.0\" ?>\n<divurur version=\"1\"><phonelist>\n";
  char id[16];
  for (int v = 1; v <= kVendors; ++v) {
    std::snprintf(id, sizeof id, "%04x", v);
    xml += std::string("<vendor id=\"") + id + "\">";
    for (int p = 1; p <= 3; ++p) {
      char pid[16];
      std::snprintf(pid, sizeof pid, "%04x", p);
      xml += std::string("<product id=\"") + pid +
             "\"><debug module=\"true\"/><identify type=\"productstring\"/><modulelist><module>"
             "<xp32driver>xp32.inf</xp32driver><xp64driver>xp64.inf</xp64driver>"
             "<win732driver>w7_32.inf</win732driver><win764driver>w7_64.inf</win764driver>"
             "</module></modulelist></product>";
    }
    xml += "</vendor>\n";
  }
  xml += "</phonelist></divurur>\n";
  return kiv::encoding::PadForDataFile(xml);
}

// dladdr gives the path of the shared object that holds GetKivDriverXmlInfo. The catalogue is
// written into that directory, since the call is given only ids and no path.
fs::path LibraryDirectory() {
  Dl_info info{};
  dladdr(reinterpret_cast<void*>(&GetKivDriverXmlInfo), &info);
  return fs::absolute(fs::path(info.dli_fname)).parent_path();
}

// Members are initialised in declaration order, so both XML texts and both paths exist before the
// constructor writes the encoded files.
struct Fixture {
  std::string safety_xml = SafetyLibraryText();
  std::string catalogue_xml = CatalogueText();
  fs::path safety_file = fs::temp_directory_path() / "kivutils-bench-UbrCustom.dat";
  fs::path catalogue_file = LibraryDirectory() / "UbrConfig.dat";
  KivXmlDocument* safety = nullptr;

  Fixture() {
    std::ofstream(safety_file, std::ios::binary) << kiv::encoding::EncodeDataFileText(safety_xml);
    std::ofstream(catalogue_file, std::ios::binary) << kiv::encoding::EncodeDataFileText(catalogue_xml);
    // The safety library is opened once and shared by every RateLookup iteration. main checks it
    // for null before registering anything.
    safety = OpenKivEncodeFile(safety_file.u16string().c_str());
  }
  // Closes the document first, then removes both written files, including the catalogue in the
  // library's directory.
  ~Fixture() {
    CloseKivEncodeFile(safety);
    fs::remove(safety_file);
    fs::remove(catalogue_file);
  }
};

Fixture* g_fixture = nullptr;

// Looks up entry 49,990 of 50,000, near the end of the apkmd5 list. record.md5 gets its 32
// characters once, before the loop.
void RateLookup(benchmark::State& state) {
  RateInfo record{};
  const std::string wanted = Hex32(kPackages - 10);
  for (std::size_t i = 0; i < wanted.size(); ++i) record.md5[i] = static_cast<KivWChar>(wanted[i]);
  for (auto _ : state) {
    if (GetRateInfo(g_fixture->safety, &record) != 1) state.SkipWithError("no rating found");
  }
}

// Parses the same XML text in memory, with no file read and no decoding.
void ParseSafetyLibrary(benchmark::State& state) {
  for (auto _ : state) {
    TiXmlDocument document;
    document.Parse(g_fixture->safety_xml.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
    benchmark::DoNotOptimize(document.RootElement());
  }
}

// Vendor 1995, written 07cb in the catalogue, and its last product, 0003.
void DriverLookup(benchmark::State& state) {
  DriverXmlInfo record{};
  record.vendorId = kVendors - 5;
  record.productId = 3;
  for (auto _ : state) {
    if (GetKivDriverXmlInfo(&record) != 1) state.SkipWithError("phone not found");
  }
}

void ParseCatalogue(benchmark::State& state) {
  for (auto _ : state) {
    TiXmlDocument document;
    document.Parse(g_fixture->catalogue_xml.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
    benchmark::DoNotOptimize(document.RootElement());
  }
}

// None of these benchmarks sets a byte count, so PrintRatio would find no bytes per second. This
// pair is compared by the best CPU time per iteration instead, shown in microseconds. A pair where
// either side did not run is skipped.
void PrintPair(const kiv::bench::RatioReporter& reporter, const char* lookup, const char* parse) {
  double mine = reporter.BestCpuSeconds(lookup), theirs = reporter.BestCpuSeconds(parse);
  if (mine <= 0 || theirs <= 0) return;
  std::printf("%-34s %10.1f us CPU per call\n%-34s %10.1f us CPU\n  ratio lookup/parse: %.4f\n", lookup, mine * 1e6,
              parse, theirs * 1e6, mine / theirs);
}

}  // namespace

// The fixture must outlive every benchmark, so it lives in main and g_fixture is set before
// registration. A safety library that fails to open ends the run with 1.
int main(int argc, char** argv) {
  Fixture fixture;
  if (fixture.safety == nullptr) {
    std::fprintf(stderr, "the safety library did not load\n");
    return 1;
  }
  g_fixture = &fixture;
  // The rate lookup keeps the default unit; the parses and the driver lookup are reported in
  // milliseconds.
  benchmark::RegisterBenchmark("rate/GetRateInfo", RateLookup);
  benchmark::RegisterBenchmark("rate/TinyXML_Parse", ParseSafetyLibrary)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("driver/GetKivDriverXmlInfo", DriverLookup)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("driver/TinyXML_Parse", ParseCatalogue)->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  kiv::bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  std::printf("\nSafety library of %d packages (%zu bytes), catalogue of %d vendors (%zu bytes)\n", kPackages,
              fixture.safety_xml.size(), kVendors, fixture.catalogue_xml.size());
  PrintPair(reporter, "rate/GetRateInfo", "rate/TinyXML_Parse");
  PrintPair(reporter, "driver/GetKivDriverXmlInfo", "driver/TinyXML_Parse");
  return 0;
}
