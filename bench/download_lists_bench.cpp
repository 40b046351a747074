// The download list exports on files of 1,000, 10,000 and 100,000 items
// beside TinyXML's own LoadFile + SaveFile of the same file, the least any
// call that parses and writes the whole file can cost. Every benchmark
// counts the file's bytes, so library/peer is a ratio of speeds: 0.67 means
// the library takes 1.5 times the peer's time. The library's writes are
// flushed to disk (file and directory) before the rename; the peer's are not.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "KivUtils.h"
#include "encoding/tinyxml.h"
#include "ratio_reporter.h"

namespace {

namespace fs = std::filesystem;
using kiv::bench::PrintRatio;
using kiv::bench::RatioReporter;

const int kSizes[] = {1000, 10000, 100000};

KivWString Wide(const std::string& ascii) { return KivWString(ascii.begin(), ascii.end()); }

std::unique_ptr<DownloadRecord> Record(const std::string& key) {
  auto record = std::make_unique<DownloadRecord>();
  record->FileInfo.Key = Wide(key);
  record->FileInfo.Url = Wide("http://download.example/apps/" + key + ".apk");
  record->FileInfo.ImgUrl = Wide("http://download.example/icons/" + key + ".png");
  record->FileInfo.FilePath = Wide("C:\\Downloads\\" + key + ".apk");
  record->ImgFilePath = Wide("C:\\Downloads\\" + key + ".png");
  record->FileInfo.Crc32 = Wide("1a2b3c4d");
  record->FileInfo.FileSize = 12345678;
  record->MaxDownloadSpeed = 512.25f;
  record->MinDownloadSpeed = 3.5f;
  return record;
}

struct Records {
  std::vector<std::unique_ptr<DownloadRecord>> owned;
  DownloadRecordList list;
  void Add(const std::string& key) {
    owned.push_back(Record(key));
    list.push_back(owned.back().get());
  }
};

// A list file of n items made by the library itself, kept as bytes so each
// iteration that writes can start from the same file.
struct ListFile {
  fs::path path;
  KivWString wide;
  std::string bytes;

  explicit ListFile(int items) {
    path = fs::temp_directory_path() / ("kivutils-download-bench-" + std::to_string(items) + ".xml");
    wide = Wide(path.string());
    fs::remove(path);
    Records records;
    for (int i = 0; i < items; ++i) records.Add("item" + std::to_string(i));
    KivUtilsSaveDownloadList(&records.list, wide.c_str());
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  ~ListFile() { fs::remove(path); }
  void Restore() const { std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes; }
};

std::map<int, std::unique_ptr<ListFile>> g_files;

const ListFile& FileOf(int items) { return *g_files.at(items); }

void Bytes(benchmark::State& state, const ListFile& file) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.bytes.size()));
}

// Writes of the file start from the same content each time.
template <typename Call>
void Writing(benchmark::State& state, const ListFile& file, Call call) {
  for (auto _ : state) {
    state.PauseTiming();
    file.Restore();
    state.ResumeTiming();
    if (call() != 1) {
      state.SkipWithError("the call failed");
      break;
    }
  }
  file.Restore();
  Bytes(state, file);
}

void SaveOne(benchmark::State& state, int items) {
  Records records;
  records.Add("fresh");
  Writing(state, FileOf(items), [&] { return KivUtilsSaveDownloadList(&records.list, FileOf(items).wide.c_str()); });
}

void SaveThousand(benchmark::State& state, int items) {
  Records records;
  for (int i = 0; i < 1000; ++i) records.Add("fresh" + std::to_string(i));
  Writing(state, FileOf(items), [&] { return KivUtilsSaveDownloadList(&records.list, FileOf(items).wide.c_str()); });
}

void RemoveThousand(benchmark::State& state, int items) {
  Records records;
  for (int i = 0; i < 1000; ++i) records.Add("item" + std::to_string(i * (items / 1000)));
  Writing(state, FileOf(items), [&] { return KivUtilsRemoveDownloadList(&records.list, FileOf(items).wide.c_str()); });
}

void Load(benchmark::State& state, int items) {
  const ListFile& file = FileOf(items);
  for (auto _ : state) {
    DownloadRecordList* list = KivUtilsLoadDownloadList(file.wide.c_str());
    if (list == nullptr || list->size() != static_cast<std::size_t>(items)) {
      state.SkipWithError("the list did not load");
      break;
    }
    KivUtilsReleseDownloadList(list);
  }
  Bytes(state, file);
}

void Count(benchmark::State& state, int items) {
  const ListFile& file = FileOf(items);
  for (auto _ : state) {
    if (KivUtilsGetDownloadCount(file.wide.c_str()) != items) {
      state.SkipWithError("wrong count");
      break;
    }
  }
  Bytes(state, file);
}

void TinyXmlLoadSave(benchmark::State& state, int items) {
  const ListFile& file = FileOf(items);
  Writing(state, file, [&] {
    TiXmlDocument document;
    if (!document.LoadFile(file.path.string().c_str())) return 0;
    return document.SaveFile(file.path.string().c_str()) ? 1 : 0;
  });
}

std::string Name(const char* what, int items) { return std::string(what) + "/" + std::to_string(items); }

}  // namespace

int main(int argc, char** argv) {
  for (int items : kSizes) {
    g_files[items] = std::make_unique<ListFile>(items);
    auto add = [&](const char* what, void (*body)(benchmark::State&, int)) {
      // Real time: the writes wait for the disk.
      benchmark::RegisterBenchmark(Name(what, items).c_str(), body, items)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
    };
    add("TinyXML_LoadFile_SaveFile", TinyXmlLoadSave);
    add("save_1", SaveOne);
    add("save_1000", SaveThousand);
    add("remove_1000", RemoveThousand);
    add("load", Load);
    add("count", Count);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  for (int items : kSizes) {
    std::printf("\nDownload list of %d items, %zu bytes\n", items, FileOf(items).bytes.size());
    const std::string peer = Name("TinyXML_LoadFile_SaveFile", items);
    for (const char* what : {"save_1", "save_1000", "remove_1000", "load", "count"}) {
      PrintRatio(reporter, Name(what, items).c_str(), peer.c_str());
    }
  }
  return 0;
}
