// kivtool list: the download list and the download history list that one
// list file holds, as the library loads them.
#include <algorithm>
#include <string>
#include <vector>

#include "commands.h"
#include "downloads/list_document.h"
#include "downloads/list_files.h"

namespace kiv::tool {

namespace {

constexpr std::string_view kHelp =
    "usage: kivtool list show FILE\n"
    "prints the download list and the download history list of a list file as\n"
    "tables, each under its stored Count\n";

using Row = std::vector<std::string>;

// Columns padded to their widest cell, two spaces apart.
void PrintTable(const std::vector<Row>& rows) {
  std::vector<std::size_t> widths;
  for (const Row& row : rows) {
    widths.resize(std::max(widths.size(), row.size()));
    for (std::size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], row[i].size());
  }
  for (const Row& row : rows) {
    std::string line;
    for (std::size_t i = 0; i < row.size(); ++i) {
      line += row[i];
      if (i + 1 < row.size()) line.append(widths[i] - row[i].size() + 2, ' ');
    }
    PrintLine(line.substr(0, line.find_last_not_of(' ') + 1));
  }
}

void PrintDownloads(const std::vector<downloads::DownloadEntry>& list, std::int32_t count) {
  PrintLine("DownloadList: " + std::to_string(list.size()) + " items, Count " + std::to_string(count));
  std::vector<Row> rows = {{"Key", "FileSize", "Crc32", "StartTime", "SustainedTime", "MaxDownloadSpeed",
                            "MinDownloadSpeed", "Url", "FilePath", "ImgUrl", "ImgFilePath"}};
  for (const downloads::DownloadEntry& record : list) {
    const downloads::FileEntry& file = record.FileInfo;
    rows.push_back({Narrow(file.Key), std::to_string(file.FileSize), Narrow(file.Crc32),
                    std::to_string(record.StartTime), std::to_string(record.SustainedTime),
                    downloads::FormatSpeed(record.MaxDownloadSpeed), downloads::FormatSpeed(record.MinDownloadSpeed),
                    Narrow(file.Url), Narrow(file.FilePath), Narrow(file.ImgUrl), Narrow(record.ImgFilePath)});
  }
  PrintTable(rows);
}

void PrintHistory(const std::vector<downloads::FileEntry>& list, std::int32_t count) {
  PrintLine("DownloadHistoryList: " + std::to_string(list.size()) + " items, Count " + std::to_string(count));
  std::vector<Row> rows = {{"Key", "Filesize", "Crc32", "DownloadedTime", "Url", "FilePath", "ImgUrl"}};
  for (const downloads::FileEntry& file : list) {
    rows.push_back({Narrow(file.Key), std::to_string(file.FileSize), Narrow(file.Crc32),
                    std::to_string(file.DownloadedTime), Narrow(file.Url), Narrow(file.FilePath), Narrow(file.ImgUrl)});
  }
  PrintTable(rows);
}

int Show(const WString& path) {
  if (!CheckReadable(path)) return kFailure;
  // The library reads an unparsable file as an empty list (and would keep it
  // as ".bad" on its next write): the tool says so instead.
  const auto document = downloads::OpenListDocument(path.c_str(), "DownloadList");
  if (document && document->unparsable) return FailOn(path, "does not parse as XML");
  const auto list = downloads::LoadDownloadEntries(path.c_str());
  const auto history = downloads::LoadHistoryEntries(path.c_str());
  if (!list || !history) return FailOn(path, "holds no XML element");
  PrintDownloads(*list, downloads::StoredDownloadCount(path.c_str()));
  PrintLine("");
  PrintHistory(*history, downloads::StoredHistoryCount(path.c_str()));
  return kSuccess;
}

}  // namespace

int RunList(const Words& words) {
  return RunCommand({"list", {}, 2, 2, kHelp}, words, [](const Args& args) {
    const std::string sub = Narrow(args.positional[0]);
    if (sub != "show") return UsageFail("list", "unknown subcommand '" + sub + "': show");
    return Show(args.positional[1]);
  });
}

}  // namespace kiv::tool
