// kivtool list: the download list and the download history list that one
// list file holds, as the library loads them.
#include <algorithm>
#include <string>
#include <vector>

#include "commands.h"
#include "downloads/list_document.h"
#include "downloads/list_files.h"
#include "json_text.h"

namespace kiv::tool {

namespace {

// RunCommand prints this when --help or -h is given.
constexpr std::string_view kHelp =
    "usage: kivtool list show [--json] FILE\n"
    "prints the download list and the download history list of a list file as\n"
    "tables, each under its stored Count; with --json as one JSON object\n";

// A cell: a text of the record, or a number already written out.
struct Cell {
  // Exactly one of text and number is filled, and is_text tells which; TextCell and NumberCell
  // build both kinds so the flag matches.
  WString text;
  std::string number;
  bool is_text;
};
Cell TextCell(WStringView text) { return {WString(text), {}, true}; }
// Numbers arrive already written out, so a speed keeps the form FormatSpeed gives it.
Cell NumberCell(std::string number) { return {{}, std::move(number), false}; }

using Row = std::vector<Cell>;

// A list's records under its column names.
struct Table {
  std::string_view list;  // the list element's name
  // It can differ from rows.size(); the heading shows both.
  std::int32_t count;     // its stored Count
  // The cells of each row follow this order; PrintTable and TableJson pair cells with names by
  // position.
  std::vector<std::string_view> columns;
  std::vector<Row> rows;
};

// Columns padded to their widest cell, two spaces apart.
void PrintTable(const Table& table) {
  // For example "DownloadList: 2 items, Count 3".
  PrintLine(std::string(table.list) + ": " + std::to_string(table.rows.size()) + " items, Count " +
            std::to_string(table.count));
  // The column names form the first line, so the widths cover the headings too.
  std::vector<std::vector<std::string>> lines = {{table.columns.begin(), table.columns.end()}};
  for (const Row& row : table.rows) {
    lines.emplace_back();
    for (const Cell& cell : row) lines.back().push_back(cell.is_text ? Narrow(cell.text) : cell.number);
  }
  // Sized by the columns, so no row may hold more cells than there are columns.
  std::vector<std::size_t> widths(table.columns.size());
  for (const auto& line : lines) {
    for (std::size_t i = 0; i < line.size(); ++i) widths[i] = std::max(widths[i], line[i].size());
  }
  for (const auto& cells : lines) {
    std::string line;
    for (std::size_t i = 0; i < cells.size(); ++i) {
      line += cells[i];
      // Every cell but the last is padded to its column width plus two spaces: with width 5, "Key"
      // gets 2 + 2 = 4 spaces.
      if (i + 1 < cells.size()) line.append(widths[i] - cells[i].size() + 2, ' ');
    }
    // Trailing spaces are trimmed; a line of empty cells becomes empty, since npos + 1 is 0.
    PrintLine(line.substr(0, line.find_last_not_of(' ') + 1));
  }
}

// {"Count": n, "items": [{column: value...}...]}
std::string TableJson(const Table& table) {
  std::vector<std::string> items;
  for (const Row& row : table.rows) {
    JsonObject item;
    for (std::size_t i = 0; i < row.size(); ++i) {
      // A speed the file holds as "nan" or "inf" is no JSON number.
      const std::string& number = row[i].number;
      // Text cells go through JsonString and number cells are put in raw. A number containing 'n'
      // or 'i', such as "nan", "inf" or "-inf", becomes null instead.
      row[i].is_text ? item.Text(table.columns[i], row[i].text)
                     : item.Raw(table.columns[i], number.find_first_of("ni") == std::string::npos ? number : "null");
    }
    items.push_back(item.Done());
  }
  // For example {"Count":1,"items":[{"Key":"...",...}]}.
  return JsonObject().Number("Count", table.count).Raw("items", JsonArray(items)).Done();
}

Table DownloadsTable(const std::vector<downloads::DownloadEntry>& list, std::int32_t count) {
  // The column names match the order of the cells pushed below; the two speeds go through
  // FormatSpeed.
  Table table{"DownloadList",
              count,
              {"Key", "FileSize", "Crc32", "StartTime", "SustainedTime", "MaxDownloadSpeed", "MinDownloadSpeed", "Url",
               "FilePath", "ImgUrl", "ImgFilePath"},
              {}};
  for (const downloads::DownloadEntry& record : list) {
    const downloads::FileEntry& file = record.FileInfo;
    table.rows.push_back({TextCell(file.Key), NumberCell(std::to_string(file.FileSize)), TextCell(file.Crc32),
                          NumberCell(std::to_string(record.StartTime)), NumberCell(std::to_string(record.SustainedTime)),
                          NumberCell(downloads::FormatSpeed(record.MaxDownloadSpeed)),
                          NumberCell(downloads::FormatSpeed(record.MinDownloadSpeed)), TextCell(file.Url),
                          TextCell(file.FilePath), TextCell(file.ImgUrl), TextCell(record.ImgFilePath)});
  }
  return table;
}

Table HistoryTable(const std::vector<downloads::FileEntry>& list, std::int32_t count) {
  // The history has no speeds, and its time column is DownloadedTime.
  Table table{
      "DownloadHistoryList", count, {"Key", "Filesize", "Crc32", "DownloadedTime", "Url", "FilePath", "ImgUrl"}, {}};
  for (const downloads::FileEntry& file : list) {
    table.rows.push_back({TextCell(file.Key), NumberCell(std::to_string(file.FileSize)), TextCell(file.Crc32),
                          NumberCell(std::to_string(file.DownloadedTime)), TextCell(file.Url),
                          TextCell(file.FilePath), TextCell(file.ImgUrl)});
  }
  return table;
}

int Show(const WString& path, bool json) {
  // CheckReadable has already reported the reason.
  if (!CheckReadable(path)) return kFailure;
  // The library reads an unparsable file as an empty list (and would keep it
  // as ".bad" on its next write): the tool says so instead.
  const auto document = downloads::OpenListDocument(path.c_str(), "DownloadList");
  // A document that could not be opened at all falls through to the loaders below, which then
  // decide.
  if (document && document->unparsable) return FailOn(path, "does not parse as XML");
  const auto list = downloads::LoadDownloadEntries(path.c_str());
  const auto history = downloads::LoadHistoryEntries(path.c_str());
  // If either loader returns nothing, the file holds no XML element.
  if (!list || !history) return FailOn(path, "holds no XML element");
  const Table tables[] = {DownloadsTable(*list, downloads::StoredDownloadCount(path.c_str())),
                          HistoryTable(*history, downloads::StoredHistoryCount(path.c_str()))};
  if (json) {
    JsonObject object;
    object.Text("file", path);
    // After "file", each table is a member named after its list element.
    for (const Table& table : tables) object.Raw(table.list, TableJson(table));
    PrintLine(object.Done());
    return kSuccess;
  }
  PrintTable(tables[0]);
  PrintLine("");
  PrintTable(tables[1]);
  return kSuccess;
}

}  // namespace

int RunList(const Words& words) {
  // A --json flag without a value, and exactly two positionals: the subcommand and the file.
  return RunCommand({"list", {{"json", false}}, 2, 2, kHelp}, words, [](const Args& args) {
    const std::string sub = Narrow(args.positional[0]);
    if (sub != "show") return UsageFail("list", "unknown subcommand '" + sub + "': show");
    return Show(args.positional[1], args.Has("json"));
  });
}

}  // namespace kiv::tool
