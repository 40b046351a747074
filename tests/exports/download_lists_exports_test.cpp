// The download list and the download history list, through the built
// library: files made by the tests, records built as a host builds them.
#include <gtest/gtest.h>

#include <cfloat>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <windows.h>

#include <atomic>
#include <thread>
#else
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>
#endif

#include "KivUtils.h"
#include "support/hostile_xml.h"
#include "support/test_files.h"

namespace {

namespace fs = std::filesystem;
using kiv::test::WidePath;
using kiv::test::WriteFile;

// Widens each byte through unsigned char, so a byte such as 0xe9 becomes the code unit 0x00e9 and
// not a negative value. The loop stops at the first zero byte, so the result never holds a zero.
KivWString W(const char* ascii) {
  KivWString text;
  for (; *ascii != 0; ++ascii) text.push_back(static_cast<KivWChar>(static_cast<unsigned char>(*ascii)));
  return text;
}

// Lets the checks compare keys and fields as plain strings. Only the part of the text before any
// zero code unit is passed on.
std::string Narrow(const KivWString& text) { return kiv::test::Narrow(text.c_str()); }

// The header's list type of each record type.
template <typename Record>
using ListOf = std::conditional_t<std::is_same_v<Record, DownloadRecord>, DownloadRecordList, DownloadFileInfoList>;

// A host's list: it owns its records; the library only reads them.
template <typename Record>
class HostList {
 public:
  // Gives each record a heap address that stays fixed while owned_ grows, so the returned
  // reference and the pointer the library sees stay valid for the HostList's lifetime. The key is
  // set before the pointer is listed.
  Record& Add(const char* key) {
    owned_.push_back(std::make_unique<Record>());
    KeyOf(*owned_.back()) = W(key);
    pointers_.push_back(owned_.back().get());
    return *owned_.back();
  }
  // Puts a gap into the list the library reads, with no owned record behind it. The layout and
  // remove tests expect such entries to be passed over: a list of two records and one null is
  // saved with Count="2".
  void AddNull() { pointers_.push_back(nullptr); }
  // Tests also write through this pointer, for example to change the last key after it was added.
  ListOf<Record>* get() { return &pointers_; }

 private:
  // A DownloadRecord keeps its key inside its FileInfo, while a DownloadFileInfo holds it
  // directly. Overloading lets Add set the key for either record type.
  static KivWString& KeyOf(DownloadRecord& r) { return r.FileInfo.Key; }
  static KivWString& KeyOf(DownloadFileInfo& r) { return r.Key; }

  // owned_ frees the records when the HostList goes out of scope. pointers_ only borrows them and
  // can also hold nulls, so its indices can differ from those of owned_.
  std::vector<std::unique_ptr<Record>> owned_;
  ListOf<Record> pointers_;
};

// Lists returned by the load calls go back through the library's release calls rather than being
// deleted by the test.
struct DownloadListDeleter {
  void operator()(DownloadRecordList* list) const { KivUtilsReleseDownloadList(list); }
};
struct HistoryListDeleter {
  void operator()(DownloadFileInfoList* list) const { KivUtilsReleseDownloadHistoryList(list); }
};
using LoadedDownloads = std::unique_ptr<DownloadRecordList, DownloadListDeleter>;
using LoadedHistory = std::unique_ptr<DownloadFileInfoList, HistoryListDeleter>;

// Each test works in its own temporary directory. file_ is the list file in that directory, and
// path_ is its wide form, which every library call takes. The base SetUp runs before dir_ is used.
class DownloadListFiles : public kiv::test::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    file_ = dir_ / "DownloadInfo.xml";
    path_ = WidePath(file_);
  }

  // Reads in binary so that line endings are compared byte for byte. A missing file opens as a
  // failed stream and yields an empty string.
  std::string Content(const fs::path& path) const {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::string Content() const { return Content(file_); }
  void Write(std::string_view text) { WriteFile(file_, text); }
  // Counts every entry in dir_, including files or folders that a save might leave beside the
  // list. Tests use it to prove that only the expected entries remain.
  std::size_t EntriesInDir() const { return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir_), {})); }

  // Overloading on the HostList's record type picks the download or the history call, so each test
  // names only the list.
  int Save(HostList<DownloadRecord>& list) { return KivUtilsSaveDownloadList(list.get(), path_.c_str()); }
  int Save(HostList<DownloadFileInfo>& list) { return KivUtilsSaveGameHistoryList(list.get(), path_.c_str()); }
  int Remove(HostList<DownloadRecord>& list) { return KivUtilsRemoveDownloadList(list.get(), path_.c_str()); }
  int Remove(HostList<DownloadFileInfo>& list) { return KivUtilsRemoveGameHistoryList(list.get(), path_.c_str()); }
  // Wrapping the result releases each loaded list when it goes out of scope. A null result stays
  // null, so tests can compare it with nullptr.
  LoadedDownloads LoadDownloads() { return LoadedDownloads(KivUtilsLoadDownloadList(path_.c_str())); }
  LoadedHistory LoadHistory() { return LoadedHistory(KivUtilsLoadGameHistoryList(path_.c_str())); }

  fs::path file_;
  kiv::test::WString path_;
};

DownloadRecord& FillDownload(DownloadRecord& r, const char* n) {
  r.FileInfo.Crc32 = W("c") + W(n);
  r.FileInfo.Url = W("http://u/") + W(n);
  r.FileInfo.ImgUrl = W("http://i/") + W(n);
  r.FileInfo.FileSize = 100;
  r.FileInfo.FilePath = W("C:\\d\\") + W(n) + W(".apk");
  r.ImgFilePath = W("C:\\d\\") + W(n) + W(".png");
  r.StartTime = 7;
  r.SustainedTime = -3;
  r.MaxDownloadSpeed = 1.5f;
  r.MinDownloadSpeed = 3.0f;
  return r;
}

// An empty list is expected to succeed before the path is even looked at, so a null path still
// returns 1 and no file is made.
TEST_F(DownloadListFiles, EmptyListsReturnOneAndTouchNothingEvenWithoutAPath) {
  HostList<DownloadRecord> downloads;
  HostList<DownloadFileInfo> history;
  EXPECT_EQ(KivUtilsSaveDownloadList(downloads.get(), nullptr), 1);
  EXPECT_EQ(KivUtilsRemoveDownloadList(downloads.get(), nullptr), 1);
  EXPECT_EQ(KivUtilsSaveGameHistoryList(history.get(), nullptr), 1);
  EXPECT_EQ(KivUtilsRemoveGameHistoryList(history.get(), nullptr), 1);
  EXPECT_EQ(Save(downloads), 1);
  EXPECT_EQ(Remove(history), 1);
  EXPECT_FALSE(fs::exists(file_));
}

// With one record in each list, a null path returns 0, as does a null list. Load and count given a
// null path return null and 0. None of these calls creates the file.
TEST_F(DownloadListFiles, NullPathsAndNullListsFail) {
  HostList<DownloadRecord> downloads;
  HostList<DownloadFileInfo> history;
  downloads.Add("a");
  history.Add("a");
  EXPECT_EQ(KivUtilsSaveDownloadList(downloads.get(), nullptr), 0);
  EXPECT_EQ(KivUtilsRemoveDownloadList(downloads.get(), nullptr), 0);
  EXPECT_EQ(KivUtilsSaveGameHistoryList(history.get(), nullptr), 0);
  EXPECT_EQ(KivUtilsRemoveGameHistoryList(history.get(), nullptr), 0);
  EXPECT_EQ(KivUtilsSaveDownloadList(nullptr, path_.c_str()), 0);
  EXPECT_EQ(KivUtilsRemoveGameHistoryList(nullptr, path_.c_str()), 0);
  EXPECT_EQ(KivUtilsLoadDownloadList(nullptr), nullptr);
  EXPECT_EQ(KivUtilsLoadGameHistoryList(nullptr), nullptr);
  EXPECT_EQ(KivUtilsGetDownloadCount(nullptr), 0);
  EXPECT_EQ(KivUtilsGetHistoryCount(nullptr), 0);
  EXPECT_FALSE(fs::exists(file_));
}

// Three entries with one null in the middle give Count="2". The expected text pins the
// declaration, the KivInfo root, indentation in steps of four spaces, the attribute order, and
// floats with two decimals, such as 1.5 written as "1.50".
TEST_F(DownloadListFiles, NewDownloadListFileLayout) {
  HostList<DownloadRecord> list;
  FillDownload(list.Add("first"), "1");
  list.AddNull();
  FillDownload(list.Add("second"), "2").MaxDownloadSpeed = 3.0f;
  ASSERT_EQ(Save(list), 1);
  EXPECT_EQ(Content(),
            "<?xml version=\"1.0\" encoding=\"gb2312\" ?>\n"
            "<KivInfo>\n"
            "    <DownloadList Count=\"2\">\n"
            "        <first Crc32=\"c1\" Url=\"http://u/1\" ImgUrl=\"http://i/1\" FileSize=\"100\""
            " FilePath=\"C:\\d\\1.apk\" ImgFilePath=\"C:\\d\\1.png\" StartTime=\"7\" SustainedTime=\"-3\""
            " MaxDownloadSpeed=\"1.50\" MinDownloadSpeed=\"3.00\" />\n"
            "        <second Crc32=\"c2\" Url=\"http://u/2\" ImgUrl=\"http://i/2\" FileSize=\"100\""
            " FilePath=\"C:\\d\\2.apk\" ImgFilePath=\"C:\\d\\2.png\" StartTime=\"7\" SustainedTime=\"-3\""
            " MaxDownloadSpeed=\"3.00\" MinDownloadSpeed=\"3.00\" />\n"
            "    </DownloadList>\n"
            "</KivInfo>\n");
  // The new list is written beside the old one and then renamed, so a successful save leaves
  // exactly one entry.
  EXPECT_EQ(EntriesInDir(), 1u) << "no temporary file left behind";
}

// The history attribute is spelled "Filesize". FileSize 5000000000 and DownloadedTime 4000000000
// must come through unchanged. HostString is not written, and ImgUrl is written empty.
TEST_F(DownloadListFiles, NewHistoryFileLayoutAndStoredKeysStayAsWritten) {
  HostList<DownloadFileInfo> list;
  for (const char* key : {"x", "y", "z"}) {
    DownloadFileInfo& r = list.Add(key);
    r.FileSize = 5000000000ull;  // more than 32 bits
    r.FilePath = W("p");
    r.DownloadedTime = 4000000000u;
    r.Crc32 = W("c");
    r.Url = W("u");
    r.HostString = W("not stored");
  }
  ASSERT_EQ(Save(list), 1);
  const std::string item =
      " Filesize=\"5000000000\" FilePath=\"p\" DownloadedTime=\"4000000000\" Crc32=\"c\" Url=\"u\" ImgUrl=\"\" />\n";
  const std::string expected =
      "<?xml version=\"1.0\" encoding=\"gb2312\" ?>\n<KivInfo>\n    <DownloadHistoryList Count=\"3\">\n"
      "        <x" +
      item + "        <y" + item + "        <z" + item + "    </DownloadHistoryList>\n</KivInfo>\n";
  EXPECT_EQ(Content(), expected);

  // A stored key is not refreshed, but the file is still written.
  HostList<DownloadFileInfo> again;
  DownloadFileInfo& y = again.Add("y");
  y.Url = W("changed");
  y.DownloadedTime = 1;
  fs::remove(file_);
  WriteFile(file_, expected);
  // Backdating the file by an hour makes the rewrite visible even where file times are coarse: the
  // check below needs a time later than the backdated one, while the content must still equal
  // expected.
  const auto before = fs::last_write_time(file_);
  fs::last_write_time(file_, before - std::chrono::hours(1));
  EXPECT_EQ(Save(again), 1);
  EXPECT_EQ(Content(), expected);
  EXPECT_GT(fs::last_write_time(file_), before - std::chrono::hours(1));

  // A loaded record has an empty HostString and a null HostObject, since neither is stored.
  auto loaded = LoadHistory();
  ASSERT_NE(loaded, nullptr);
  ASSERT_EQ(loaded->size(), 3u);
  const DownloadFileInfo& first = *(*loaded)[0];
  EXPECT_EQ(Narrow(first.Key), "x");
  EXPECT_EQ(first.FileSize, 5000000000ull);
  EXPECT_EQ(first.DownloadedTime, 4000000000u);
  EXPECT_EQ(Narrow(first.FilePath), "p");
  EXPECT_EQ(Narrow(first.Url), "u");
  EXPECT_TRUE(first.HostString.empty());
  EXPECT_EQ(first.HostObject, nullptr);
}

TEST_F(DownloadListFiles, ASecondSaveRefreshesOnlyTheStatistics) {
  HostList<DownloadRecord> list;
  FillDownload(list.Add("k"), "1");
  ASSERT_EQ(Save(list), 1);
  HostList<DownloadRecord> changed;
  DownloadRecord& r = FillDownload(changed.Add("k"), "2");
  r.SustainedTime = 99;
  // As a float, 2.675f is slightly below 2.675, so two decimals print "2.67". EXPECT_FLOAT_EQ then
  // accepts the 2.67 read back.
  r.MaxDownloadSpeed = 2.675f;
  // Fixed two-decimal output prints all of FLT_MAX's integer digits, and the load below must parse
  // them back to exactly FLT_MAX.
  r.MinDownloadSpeed = FLT_MAX;
  // The same key twice in one call: the second refreshes what the first made.
  HostList<DownloadRecord> twice;
  // The first "n" creates the element with c3 and SustainedTime 1. The second "n" in the same call
  // refreshes SustainedTime to 2 and keeps c3, so the count rises only to 2.
  FillDownload(twice.Add("n"), "3").SustainedTime = 1;
  FillDownload(twice.Add("n"), "4").SustainedTime = 2;
  ASSERT_EQ(Save(changed), 1);
  ASSERT_EQ(Save(twice), 1);
  EXPECT_EQ(Content(),
            "<?xml version=\"1.0\" encoding=\"gb2312\" ?>\n"
            "<KivInfo>\n"
            "    <DownloadList Count=\"2\">\n"
            "        <k Crc32=\"c1\" Url=\"http://u/1\" ImgUrl=\"http://i/1\" FileSize=\"100\""
            " FilePath=\"C:\\d\\1.apk\" ImgFilePath=\"C:\\d\\1.png\" StartTime=\"7\" SustainedTime=\"99\""
            " MaxDownloadSpeed=\"2.67\" MinDownloadSpeed=\"340282346638528859811704183484516925440.00\" />\n"
            "        <n Crc32=\"c3\" Url=\"http://u/3\" ImgUrl=\"http://i/3\" FileSize=\"100\""
            " FilePath=\"C:\\d\\3.apk\" ImgFilePath=\"C:\\d\\3.png\" StartTime=\"7\" SustainedTime=\"2\""
            " MaxDownloadSpeed=\"1.50\" MinDownloadSpeed=\"3.00\" />\n"
            "    </DownloadList>\n"
            "</KivInfo>\n");
  auto loaded = LoadDownloads();
  ASSERT_NE(loaded, nullptr);
  ASSERT_EQ(loaded->size(), 2u);
  EXPECT_EQ((*loaded)[0]->MinDownloadSpeed, FLT_MAX);
  EXPECT_FLOAT_EQ((*loaded)[0]->MaxDownloadSpeed, 2.67f);
}

// The text node and the comment inside the list are skipped, leaving two records. "bare" has no
// attributes, so it shows the values a new record starts with. In "some", a leading space before
// 2.5 is accepted, "junk" reads as 0 rather than the absent value FLT_MAX, StartTime takes the
// largest 32-bit value, and the unknown FileSizeX is ignored.
TEST_F(DownloadListFiles, AbsentAttributesLoadAsCreationValues) {
  Write(
      "<KivInfo><DownloadList Count='1'><bare/>text<!-- c --><some Url='u' FileSize='12' SustainedTime='-4'"
      " MaxDownloadSpeed=' 2.5' MinDownloadSpeed='junk' StartTime='4294967295' "
      "FileSizeX='1'/></DownloadList></KivInfo>");
  auto loaded = LoadDownloads();
  ASSERT_NE(loaded, nullptr);
  ASSERT_EQ(loaded->size(), 2u);
  const DownloadRecord& bare = *(*loaded)[0];
  EXPECT_EQ(Narrow(bare.FileInfo.Key), "bare");
  EXPECT_EQ(bare.HostWord0, 10);
  EXPECT_EQ(bare.HostWord1, -1);
  EXPECT_EQ(bare.MinDownloadSpeed, FLT_MAX);
  EXPECT_EQ(bare.MaxDownloadSpeed, 0.0f);
  EXPECT_EQ(bare.SustainedTime, 0);
  EXPECT_EQ(bare.FileInfo.FileSize, 0u);
  EXPECT_TRUE(bare.FileInfo.Url.empty());
  const DownloadRecord& some = *(*loaded)[1];
  EXPECT_EQ(Narrow(some.FileInfo.Url), "u");
  EXPECT_EQ(some.FileInfo.FileSize, 12u);
  EXPECT_EQ(some.SustainedTime, -4);
  EXPECT_EQ(some.MaxDownloadSpeed, 2.5f);
  EXPECT_EQ(some.MinDownloadSpeed, 0.0f);
  EXPECT_EQ(some.StartTime, 4294967295u);

  // The history list reads "Filesize" only.
  Write("<KivInfo><DownloadHistoryList><h FileSize='9' DownloadedTime='3'/></DownloadHistoryList></KivInfo>");
  // A history element without any Count attribute still loads.
  auto history = LoadHistory();
  ASSERT_NE(history, nullptr);
  ASSERT_EQ(history->size(), 1u);
  EXPECT_EQ((*history)[0]->FileSize, 0u);
  EXPECT_EQ((*history)[0]->DownloadedTime, 3u);
}

// What each call does with a file that is missing, empty, unparsable, or
// parses without any element.
struct FileCase {
  // Becomes the instantiated test's name through the naming lambda at the end of the suite.
  const char* name;
  const char* content;      // null: no file
  bool has_element_or_new;  // false: "no element", every call fails
};

// Runs the fixture once for each FileCase below, each in a fresh directory.
class FileStates : public DownloadListFiles, public ::testing::WithParamInterface<FileCase> {};

// First checks that count and load leave the file untouched. Then it runs each of the four writes
// against the same starting state, restored by reset before each one.
TEST_P(FileStates, FollowTheFailureTable) {
  const FileCase& c = GetParam();
  const bool exists = c.content != nullptr;
  const std::string original = exists ? c.content : "";
  // Removes both the list and any ".bad" copy an earlier call made, then writes the original
  // content back when the case has a file.
  auto reset = [&] {
    fs::remove(file_);
    fs::remove(file_.string() + ".bad");
    if (exists) Write(original);
  };
  HostList<DownloadRecord> downloads;
  FillDownload(downloads.Add("a"), "1");
  HostList<DownloadFileInfo> history;
  history.Add("h");

  reset();
  // The count is 0 in every case: missing, empty, unparsable, or parsed without an element.
  EXPECT_EQ(KivUtilsGetDownloadCount(path_.c_str()), 0);
  EXPECT_EQ(KivUtilsGetHistoryCount(path_.c_str()), 0);
  auto loaded = LoadDownloads();
  auto loaded_history = LoadHistory();
  EXPECT_EQ(fs::exists(file_), exists) << "load and count never create the file";
  if (exists) {
    EXPECT_EQ(Content(), original);
  }
  // Missing, empty and unparsable files load as empty lists, not null. Files that parse to nothing
  // but a declaration or a comment load as null.
  if (c.has_element_or_new) {
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(loaded->empty());
    ASSERT_NE(loaded_history, nullptr);
    EXPECT_TRUE(loaded_history->empty());
  } else {
    EXPECT_EQ(loaded, nullptr);
    EXPECT_EQ(loaded_history, nullptr);
  }

  for (int call = 0; call < 4; ++call) {
    reset();
    const int result = call == 0   ? Save(downloads)
                       : call == 1 ? Remove(downloads)
                       : call == 2 ? Save(history)
                                   : Remove(history);
    // For a file without any element, every write returns 0, leaves the content as it was, and
    // adds no entry beside it.
    if (!c.has_element_or_new) {
      EXPECT_EQ(result, 0) << call;
      EXPECT_EQ(Content(), original) << call;
      EXPECT_EQ(EntriesInDir(), 1u) << call;
      continue;
    }
    EXPECT_EQ(result, 1) << call;
    const char* list_name = call < 2 ? "DownloadList" : "DownloadHistoryList";
    // A remove writes no record, so it expects Count="0" and no item. A save writes its one
    // record, so it expects Count="1" and the record's element.
    const std::string item = call == 0 ? "<a " : call == 2 ? "<h " : "";
    const std::string written = Content();
    // rfind with position 0 only matches at the start, so this checks that the new document begins
    // with the declaration and the KivInfo root.
    EXPECT_EQ(written.rfind("<?xml version=\"1.0\" encoding=\"gb2312\" ?>\n<KivInfo>\n    <", 0), 0u) << written;
    EXPECT_NE(written.find(std::string("<") + list_name + " Count=\"" + (item.empty() ? "0" : "1") + "\""),
              std::string::npos)
        << written;
    if (!item.empty()) {
      EXPECT_NE(written.find(item), std::string::npos) << written;
    }
    // Unparsable content is kept beside the new file; empty content is not.
    const bool kept = exists && !original.empty();
    // The kept copy's name is the list file's name with ".bad" appended.
    EXPECT_EQ(fs::exists(file_.string() + ".bad"), kept) << call;
    if (kept) {
      EXPECT_EQ(Content(file_.string() + ".bad"), original);
    }
  }
}

// Only the last three cases have has_element_or_new set to false. The lambda turns each case's
// name into the test name's suffix.
INSTANTIATE_TEST_SUITE_P(DownloadLists, FileStates,
                         ::testing::Values(FileCase{"Missing", nullptr, true}, FileCase{"Empty", "", true},
                                           FileCase{"Unparsable", "<KivInfo><DownloadList>", true},
                                           FileCase{"NotXmlAtAll", "\x01\x02 garbage", true},
                                           FileCase{"DeclarationOnly", "<?xml version=\"1.0\" ?>", false},
                                           FileCase{"BareDeclarationStart", "<?xml ", false},
                                           FileCase{"CommentOnly", "<!-- nothing -->\r\n", false}),
                         [](const ::testing::TestParamInfo<FileCase>& info) { return std::string(info.param.name); });

// 100000 nested elements are expected to count as an unparsable file. Load gives an empty list,
// and the save writes a new document with Count 1 while keeping the deep text in the ".bad" copy.
TEST_F(DownloadListFiles, DeepNestingIsAnUnparsableFileNotACrash) {
  std::string deep = "<KivInfo><DownloadList>";
  for (int i = 0; i < 100000; ++i) deep += "<a>";
  Write(deep);
  auto loaded = LoadDownloads();
  ASSERT_NE(loaded, nullptr);
  EXPECT_TRUE(loaded->empty());
  HostList<DownloadRecord> list;
  list.Add("k");
  EXPECT_EQ(Save(list), 1);
  EXPECT_EQ(Content(file_.string() + ".bad"), deep);
  EXPECT_EQ(KivUtilsGetDownloadCount(path_.c_str()), 1);
}

// Each text from the shared hostile set must load as an empty list and count 0, like any
// unparsable file.
TEST_F(DownloadListFiles, HostileNestingAndCrowdedElementsAreUnparsableFiles) {
  for (const auto& hostile : kiv::test::HostileXmlTexts("KivInfo")) {
    Write(hostile.text);
    auto loaded = LoadDownloads();
    ASSERT_NE(loaded, nullptr) << hostile.name;
    EXPECT_TRUE(loaded->empty()) << hostile.name;
    EXPECT_EQ(KivUtilsGetDownloadCount(path_.c_str()), 0) << hostile.name;
  }
}

// The ".bad" copy always holds the latest unparsable content: "older" is replaced by "<broken",
// and the new list holds one record.
TEST_F(DownloadListFiles, AnOlderBadCopyIsReplaced) {
  WriteFile(file_.string() + ".bad", "older");
  Write("<broken");
  HostList<DownloadFileInfo> list;
  list.Add("k");
  EXPECT_EQ(Save(list), 1);
  EXPECT_EQ(Content(file_.string() + ".bad"), "<broken");
  EXPECT_EQ(KivUtilsGetHistoryCount(path_.c_str()), 1);
}

// A remove changes the stored Count by one for each element it takes out, rather than counting
// children. Count 5 less "b" gives 4. A missing key leaves 5, rewritten anyway. An absent or
// non-numeric Count reads as 0 and ends at -1. " 7x" reads as 7. -2147483648 less one comes out as
// 2147483647.
TEST_F(DownloadListFiles, CountIsKeptNotRecomputed) {
  struct Case {
    const char* count_attribute;  // the list element's attributes
    const char* remove_key;
    int count_before;
    const char* count_after;
  };
  const Case cases[] = {
      {" Count='5'", "b", 5, "Count=\"4\""},
      {" Count='5'", "zz", 5, "Count=\"5\""},  // rewritten with its old value
      {"", "a", 0, "Count=\"-1\""},
      {" Count='abc'", "a", 0, "Count=\"-1\""},
      {" Count=' 7x'", "zz", 7, "Count=\"7\""},
      {" Count='-2147483648'", "a", -2147483648, "Count=\"2147483647\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count_attribute);
    // The root name, the comment and the unrelated Other element must survive the rewrite,
    // reformatted with double quotes and indentation.
    Write(std::string("<Root><!-- kept --><DownloadList") + c.count_attribute +
          "><a/><b/></DownloadList><Other x='1'/></Root>");
    EXPECT_EQ(KivUtilsGetDownloadCount(path_.c_str()), c.count_before);
    auto loaded = LoadDownloads();
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->size(), 2u);
    HostList<DownloadRecord> list;
    list.Add(c.remove_key);
    ASSERT_EQ(Remove(list), 1);
    const std::string written = Content();
    EXPECT_NE(written.find(c.count_after), std::string::npos) << written;
    EXPECT_NE(written.find("<Root>\n    <!-- kept -->"), std::string::npos) << written;
    EXPECT_NE(written.find("<Other x=\"1\" />"), std::string::npos) << written;
  }
}

// The key "both" in each list is independent: saving the history leaves the download list's text
// as it was, and removing "both" from the downloads leaves the history's "both" with its Url.
TEST_F(DownloadListFiles, TheTwoListsShareOneFileWithoutDisturbingEachOther) {
  HostList<DownloadRecord> downloads;
  FillDownload(downloads.Add("d1"), "1");
  FillDownload(downloads.Add("both"), "2");
  HostList<DownloadFileInfo> history;
  history.Add("both").Url = W("h");
  history.Add("h2");
  ASSERT_EQ(Save(downloads), 1);
  const std::string downloads_only = Content();
  ASSERT_EQ(Save(history), 1);
  const std::string written = Content();
  // The download list element comes through as it was.
  const auto list_start = downloads_only.find("    <DownloadList");
  const auto list_end = downloads_only.find("</DownloadList>\n");
  // Takes the text from the indented list tag up to the start of its closing tag in the first
  // file; that text must appear unchanged after the history save.
  EXPECT_NE(written.find(downloads_only.substr(list_start, list_end - list_start)), std::string::npos);
  EXPECT_EQ(KivUtilsGetDownloadCount(path_.c_str()), 2);
  EXPECT_EQ(KivUtilsGetHistoryCount(path_.c_str()), 2);

  HostList<DownloadRecord> remove;
  remove.Add("both");
  ASSERT_EQ(Remove(remove), 1);
  auto loaded_downloads = LoadDownloads();
  auto loaded_history = LoadHistory();
  ASSERT_NE(loaded_downloads, nullptr);
  ASSERT_NE(loaded_history, nullptr);
  ASSERT_EQ(loaded_downloads->size(), 1u);
  EXPECT_EQ(Narrow((*loaded_downloads)[0]->FileInfo.Key), "d1");
  ASSERT_EQ(loaded_history->size(), 2u);
  EXPECT_EQ(Narrow((*loaded_history)[0]->Key), "both");
  EXPECT_EQ(Narrow((*loaded_history)[0]->Url), "h");
  EXPECT_EQ(KivUtilsGetHistoryCount(path_.c_str()), 2);
}

// A list under any root is used where it is. The save adds no KivInfo, keeps the Settings
// attribute, rewrites the CRLF input with plain line feeds, and appends "fresh" after "old", so
// Count goes from 1 to 2.
TEST_F(DownloadListFiles, AnotherRootHoldsTheList) {
  Write("<?xml version=\"1.0\"?>\r\n<Settings a=\"1\">\r\n<DownloadList Count=\"1\"><old/></DownloadList></Settings>");
  HostList<DownloadRecord> list;
  list.Add("fresh");
  ASSERT_EQ(Save(list), 1);
  const std::string written = Content();
  EXPECT_EQ(written.find("KivInfo"), std::string::npos) << written;
  EXPECT_NE(written.find("<Settings a=\"1\">\n    <DownloadList Count=\"2\">\n        <old />\n        <fresh "),
            std::string::npos)
      << written;
}

// Remove and save with few and with many records (many use the name index):
// one record removes the first element of its name, duplicates one by one.
TEST_F(DownloadListFiles, RemoveTakesTheFirstElementOfEachName) {
  // With padding 0 the file holds d, a n=1, b, a n=2 and a n=3. The two "a" keys remove n=1 and
  // then n=2, the null and "missing" are passed over, and each p key removes its element, leaving
  // d, b and a n=3 with count 5 + padding - 2 - padding = 3.
  for (int padding : {0, 20}) {
    SCOPED_TRACE(padding);
    std::string items = "<d/><a n='1'/><b/><a n='2'/><a n='3'/>";
    for (int i = 0; i < padding; ++i) items += "<p" + std::to_string(i) + "/>";
    Write("<KivInfo><DownloadList Count='" + std::to_string(5 + padding) + "'>" + items + "</DownloadList></KivInfo>");
    HostList<DownloadRecord> list;
    list.Add("a");
    list.AddNull();
    list.Add("a");
    list.Add("missing");
    for (int i = 0; i < padding; ++i) list.Add(("p" + std::to_string(i)).c_str());
    ASSERT_EQ(Remove(list), 1);
    auto loaded = LoadDownloads();
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->size(), 3u);
    EXPECT_EQ(Narrow((*loaded)[0]->FileInfo.Key), "d");
    EXPECT_EQ(Narrow((*loaded)[1]->FileInfo.Key), "b");
    EXPECT_EQ(Narrow((*loaded)[2]->FileInfo.Key), "a");
    EXPECT_NE(Content().find("<a n=\"3\""), std::string::npos);
    EXPECT_EQ(KivUtilsGetDownloadCount(path_.c_str()), 3);

    // A save finds the first element of a name among duplicates.
    HostList<DownloadRecord> save;
    // The q keys are new records, so the count becomes 2 + padding, while "a" updates only the
    // first "a" element, adding SustainedTime after its existing n attribute.
    save.Add("a").SustainedTime = 42;
    for (int i = 0; i < padding; ++i) save.Add(("q" + std::to_string(i)).c_str());
    Write("<KivInfo><DownloadList Count='2'><a n='1'/><a n='2'/></DownloadList></KivInfo>");
    ASSERT_EQ(Save(save), 1);
    EXPECT_NE(Content().find("<a n=\"1\" SustainedTime=\"42\""), std::string::npos) << Content();
    EXPECT_NE(Content().find("<a n=\"2\" />"), std::string::npos) << Content();
    EXPECT_EQ(KivUtilsGetDownloadCount(path_.c_str()), 2 + padding);
  }
}

// A single key that cannot be an element name makes the whole save return 0, so even "good" is not
// written and the file keeps its original bytes. The history save refuses in the same way.
TEST_F(DownloadListFiles, KeysThatCannotBeElementNamesRefuseTheWholeSave) {
  const char* refused[] = {"",    "1abc", "-a",  ".a",   ":a",    "a b",   "a\"b", "a'b", "a<b", "a>b",
                           "a&b", "a/b",  "a=b", "a\tb", "a\x01", "a\x7f", "a?b",  "a;b", "a,b", "a(b)"};
  const std::string original = "<KivInfo><DownloadList Count='0'/></KivInfo>";
  for (const char* key : refused) {
    SCOPED_TRACE(key);
    Write(original);
    HostList<DownloadRecord> downloads;
    downloads.Add("good");
    downloads.Add(key);
    EXPECT_EQ(Save(downloads), 0);
    EXPECT_EQ(Content(), original);
    HostList<DownloadFileInfo> history;
    history.Add(key);
    EXPECT_EQ(Save(history), 0);
    EXPECT_EQ(Content(), original);
  }
  // A key with a zero inside is refused too.
  HostList<DownloadRecord> zero;
  // The key keeps its length of two with a zero code unit in second place.
  zero.Add("ab").FileInfo.Key[1] = 0;
  EXPECT_EQ(Save(zero), 0);
  EXPECT_EQ(Content(), original);

  // Whatever is accepted parses back to the same name.
  const char* accepted[] = {"a", "_", "A1", "a-b.c:d", "_x_", "Z9.-"};
  HostList<DownloadRecord> good;
  for (const char* key : accepted) good.Add(key);
  // Appends a non-ASCII letter to the last accepted key; it must also come back unchanged and in
  // its place.
  good.get()->back()->FileInfo.Key += KivWChar(0x00e9);
  ASSERT_EQ(Save(good), 1);
  auto loaded = LoadDownloads();
  ASSERT_NE(loaded, nullptr);
  ASSERT_EQ(loaded->size(), std::size(accepted));
  for (std::size_t i = 0; i < loaded->size(); ++i)
    EXPECT_EQ((*loaded)[i]->FileInfo.Key, (*good.get())[i]->FileInfo.Key);
}

// Every kind of failed write returns 0 and creates nothing: no missing folder, nothing inside a
// directory given as the path, and no changed list.
TEST_F(DownloadListFiles, AFailedWriteReturnsZeroAndLeavesEverythingAsItWas) {
  HostList<DownloadRecord> downloads;
  downloads.Add("a");
  HostList<DownloadFileInfo> history;
  history.Add("a");
  // The directory of the path has vanished.
  const kiv::test::WString vanished = WidePath(dir_ / "gone" / "list.xml");
  EXPECT_EQ(KivUtilsSaveDownloadList(downloads.get(), vanished.c_str()), 0);
  EXPECT_EQ(KivUtilsRemoveDownloadList(downloads.get(), vanished.c_str()), 0);
  EXPECT_EQ(KivUtilsSaveGameHistoryList(history.get(), vanished.c_str()), 0);
  EXPECT_EQ(KivUtilsRemoveGameHistoryList(history.get(), vanished.c_str()), 0);
  EXPECT_FALSE(fs::exists(dir_ / "gone"));
  // The path names a directory.
  fs::create_directory(dir_ / "sub");
  const kiv::test::WString directory = WidePath(dir_ / "sub");
  EXPECT_EQ(KivUtilsSaveDownloadList(downloads.get(), directory.c_str()), 0);
  EXPECT_EQ(KivUtilsRemoveGameHistoryList(history.get(), directory.c_str()), 0);
  EXPECT_EQ(KivUtilsLoadDownloadList(directory.c_str()), nullptr);
  EXPECT_TRUE(fs::is_directory(dir_ / "sub"));
  EXPECT_TRUE(fs::is_empty(dir_ / "sub"));
  // An unparsable file whose ".bad" copy cannot be written stays as it was.
  Write("<broken");
  fs::create_directory(file_.string() + ".bad");
  EXPECT_EQ(Save(downloads), 0);
  EXPECT_EQ(Content(), "<broken");
  // The three entries are the list file, the "sub" folder, and the folder standing where the
  // ".bad" copy would go.
  EXPECT_EQ(EntriesInDir(), 3u);
}

// TinyXML reads a document declared UTF-8 by whole UTF-8 sequences but an
// unquoted attribute value byte by byte, and writes what it read in quotes:
// such a text would no longer parse. The save refuses rather than break the
// file.
TEST_F(DownloadListFiles, ADocumentThatWouldNotParseBackIsNotWritten) {
  // A byte above 0x7f is used as an unquoted attribute value in a document declared without an
  // encoding. Both save and remove must return 0, leave the bytes as they were, and add no entry.
  const std::string original = "<?xml version=\"1.0\"?>\n<KivInfo><x a=\xd6/><DownloadList Count=\"0\"/></KivInfo>";
  Write(original);
  HostList<DownloadRecord> list;
  list.Add("k");
  EXPECT_EQ(Save(list), 0);
  EXPECT_EQ(Remove(list), 0);
  EXPECT_EQ(Content(), original);
  EXPECT_EQ(EntriesInDir(), 1u);
  // Without such bytes the same kind of document is written as usual.
  Write("<?xml version=\"1.0\"?>\n<KivInfo><x a=b/><DownloadList Count=\"0\"/></KivInfo>");
  // The same shape with an ASCII value saves, and the list then holds the one new record.
  EXPECT_EQ(Save(list), 1);
  EXPECT_EQ(KivUtilsGetDownloadCount(path_.c_str()), 1);
}

// A list file that is there but cannot be read is never replaced by a new
// document: its list would be lost.
TEST_F(DownloadListFiles, AFileThatCannotBeReadIsNotReplaced) {
  const std::string original = "<KivInfo><DownloadList Count='1'><a/></DownloadList></KivInfo>";
  Write(original);
#if defined(_WIN32)
  int locked = -1;
  ASSERT_EQ(_wsopen_s(&locked, path_.c_str(), _O_RDONLY | _O_BINARY, _SH_DENYRW, 0), 0);
#else
  if (::geteuid() == 0) GTEST_SKIP() << "root reads any file";
  fs::permissions(file_, fs::perms::none);
#endif
  HostList<DownloadRecord> downloads;
  downloads.Add("b");
  HostList<DownloadFileInfo> history;
  history.Add("h");
  EXPECT_EQ(Save(downloads), 0);
  EXPECT_EQ(Remove(downloads), 0);
  EXPECT_EQ(Save(history), 0);
  EXPECT_EQ(LoadDownloads(), nullptr);
  EXPECT_EQ(KivUtilsGetDownloadCount(path_.c_str()), 0);
#if defined(_WIN32)
  _close(locked);
#else
  fs::permissions(file_, fs::perms::owner_read | fs::perms::owner_write);
#endif
  EXPECT_EQ(Content(), original);
  EXPECT_EQ(EntriesInDir(), 1u);
}

// The new file is written beside the list and renamed over it: its path
// must not grow past what the system takes where the list's path fits.
// Windows takes paths of up to 259 units (longer ones only in the "\\?\"
// form), and no system takes names longer than 255 units.
TEST_F(DownloadListFiles, TheLongestPathsThatLoadAlsoSave) {
  // Folders down to a path of exactly 259 units.
  const std::string name = "DownloadInfo.xml";
  fs::path deep = dir_;
  // Subtracts the separator and the file name from 259, then spends the rest on folders of 10
  // letters plus a separator, 11 units each. With a dir_ of 100 units, left starts at 142, twelve
  // folders leave 10, and a final folder of 9 letters plus its separator makes 100 + 132 + 10 + 17
  // = 259.
  std::size_t left = 259 - WidePath(dir_).size() - 1 - name.size();  // for folders and their separators
  while (left > 12) {
    deep /= std::string(10, 'd');
    left -= 11;
  }
  deep /= std::string(left - 1, 'e');
  fs::create_directories(deep);
  const kiv::test::WString deep_path = WidePath(deep / name);
  ASSERT_EQ(deep_path.size(), 259u);
#if defined(_WIN32)
  // A 255-unit name directly in dir_ makes a path longer than 259 units, so on Windows it is given
  // in the "\\?\" form.
  const kiv::test::WString long_name = KIV_WTEXT("\\\\?\\") + WidePath(dir_ / std::string(255, 'n'));
#else
  const kiv::test::WString long_name = WidePath(dir_ / std::string(255, 'n'));
#endif
  // For each path: save "a", save "a" and "b", save a history record, then remove both downloads.
  // The download list ends empty while the history still counts 1.
  for (const kiv::test::WString& path : {deep_path, long_name}) {
    SCOPED_TRACE(Narrow(path));
    HostList<DownloadRecord> list;
    list.Add("a");
    HostList<DownloadFileInfo> history;
    history.Add("h");
    EXPECT_EQ(KivUtilsSaveDownloadList(list.get(), path.c_str()), 1);
    list.Add("b");
    EXPECT_EQ(KivUtilsSaveDownloadList(list.get(), path.c_str()), 1);
    EXPECT_EQ(KivUtilsSaveGameHistoryList(history.get(), path.c_str()), 1);
    EXPECT_EQ(KivUtilsRemoveDownloadList(list.get(), path.c_str()), 1);
    EXPECT_EQ(KivUtilsGetHistoryCount(path.c_str()), 1);
    const LoadedDownloads loaded(KivUtilsLoadDownloadList(path.c_str()));
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(loaded->empty());
  }
  // The deep folder holds only the list, and dir_ holds only the first folder of the chain and the
  // long-named file, so no temporary file is left in either place.
  EXPECT_EQ(std::distance(fs::directory_iterator(deep), {}), 1);
  EXPECT_EQ(EntriesInDir(), 2u);  // the first folder and the long name
}

#if defined(_WIN32)
// The new list is a new file: it takes the old one's hidden and system
// flags, and the archive flag of a changed file. A read-only list is never
// replaced (Windows refuses it; the library refuses it itself where Wine
// running as root would not).
TEST_F(DownloadListFiles, AHiddenOrSystemListStaysSoAndAReadOnlyOneIsKept) {
  // kShown masks the flags the checks look at. Each write must keep the hidden and system flags
  // the list had and add the archive flag.
  constexpr DWORD kShown = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_READONLY;
  HostList<DownloadRecord> downloads;
  downloads.Add("a");
  HostList<DownloadFileInfo> history;
  history.Add("h");
  for (const DWORD flags :
       {FILE_ATTRIBUTE_HIDDEN, FILE_ATTRIBUTE_SYSTEM, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM}) {
    SCOPED_TRACE(flags);
    ASSERT_EQ(Save(downloads), 1);
    ASSERT_TRUE(SetFileAttributesW(path_.c_str(), flags));
    // Both families and both kinds of write run in turn against the same flagged file.
    for (const auto& write :
         std::vector<std::function<int()>>{[&] { return Save(downloads); }, [&] { return Save(history); },
                                           [&] { return Remove(history); }, [&] { return Remove(downloads); }}) {
      EXPECT_EQ(write(), 1);
      EXPECT_EQ(GetFileAttributesW(path_.c_str()) & (kShown | FILE_ATTRIBUTE_ARCHIVE), flags | FILE_ATTRIBUTE_ARCHIVE);
    }
    EXPECT_EQ(EntriesInDir(), 1u);
    // Clears the flags so the next round's first save starts from a plain file.
    ASSERT_TRUE(SetFileAttributesW(path_.c_str(), FILE_ATTRIBUTE_NORMAL));
  }

  ASSERT_EQ(Save(downloads), 1);
  const std::string kept = Content();
  // With read-only set, every write must return 0, and the flags and content must stay as they
  // were.
  ASSERT_TRUE(SetFileAttributesW(path_.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
  downloads.Add("b");
  EXPECT_EQ(Save(downloads), 0);
  EXPECT_EQ(Remove(downloads), 0);
  EXPECT_EQ(Save(history), 0);
  EXPECT_EQ(GetFileAttributesW(path_.c_str()) & kShown, DWORD{FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN});
  ASSERT_TRUE(SetFileAttributesW(path_.c_str(), FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(Content(), kept);
  EXPECT_EQ(EntriesInDir(), 1u);
}

// Whether anything but `file` is in its folder: the new list written beside
// it, before the rename.
bool AnythingBeside(const fs::path& file) {
  // Returns true at the first entry whose name differs from file's. An error while listing ends
  // the loop and counts as nothing beside.
  std::error_code error;
  for (fs::directory_iterator entry(file.parent_path(), error), end; !error && entry != end; entry.increment(error)) {
    if (entry->path().filename() != file.filename()) return true;
  }
  return false;
}

// Scanners and indexers open a file just written for a moment, sharing it
// with readers and writers but not with deletion, which makes a rename over
// it fail: the save waits for such a handle, up to about a second.
TEST_F(DownloadListFiles, ASaveWaitsForAMomentaryHandleWithoutDeleteSharing) {
  // The helper thread waits until the save's new file appears beside the list, or the save has
  // returned, and then keeps the handle open 200 ms longer. This way the rename runs while the
  // handle is still open, and the save must still succeed.
  HostList<DownloadRecord> list;
  list.Add("a");
  ASSERT_EQ(Save(list), 1);
  int held = -1;
  ASSERT_EQ(_wsopen_s(&held, path_.c_str(), _O_RDONLY | _O_BINARY, _SH_DENYNO, 0), 0);
  std::atomic<bool> returned{false};
  // Closed 200 ms after the save has written the new list beside the old.
  std::thread holder([&] {
    while (!AnythingBeside(file_) && !returned) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    _close(held);
  });
  list.Add("b");
  EXPECT_EQ(Save(list), 1);
  // Releases the thread's wait loop if the save returned before any new file appeared.
  returned = true;
  holder.join();
  EXPECT_EQ(KivUtilsGetDownloadCount(path_.c_str()), 2);
  EXPECT_EQ(EntriesInDir(), 1u);
}

// A handle held through the whole save makes it return 0 after its wait. The old content stays,
// and the new file written beside it is gone again.
TEST_F(DownloadListFiles, AHandleHeldLongerFailsTheSaveAndKeepsTheOldList) {
  HostList<DownloadRecord> list;
  list.Add("a");
  ASSERT_EQ(Save(list), 1);
  const std::string original = Content();
  int held = -1;
  ASSERT_EQ(_wsopen_s(&held, path_.c_str(), _O_RDONLY | _O_BINARY, _SH_DENYNO, 0), 0);
  list.Add("b");
  EXPECT_EQ(Save(list), 0);
  _close(held);
  EXPECT_EQ(Content(), original);
  EXPECT_EQ(EntriesInDir(), 1u);
}
#endif

// Its destructor adds one to the counter it is given, so tests can count how many host objects are
// deleted by release calls and by record destructors.
struct CountedHostObject : KivHostObject {
  explicit CountedHostObject(int* destroyed) : destroyed_(destroyed) {}
  ~CountedHostObject() override { ++*destroyed_; }
  int* destroyed_;
};

// Release accepts null lists, and an empty loaded list is released like any other.
TEST_F(DownloadListFiles, ReleaseFreesRecordsAndTheirHostObjects) {
  KivUtilsReleseDownloadList(nullptr);
  KivUtilsReleseDownloadHistoryList(nullptr);
  auto empty = LoadDownloads();
  ASSERT_NE(empty, nullptr);
  EXPECT_TRUE(empty->empty());
  empty.reset();  // released

  Write("<KivInfo><DownloadList><a/><b/></DownloadList><DownloadHistoryList><c/></DownloadHistoryList></KivInfo>");
  int destroyed = 0;
  auto downloads = LoadDownloads();
  auto history = LoadHistory();
  ASSERT_NE(downloads, nullptr);
  ASSERT_NE(history, nullptr);
  ASSERT_EQ(downloads->size(), 2u);
  (*downloads)[0]->FileInfo.HostObject = new CountedHostObject(&destroyed);
  // The test deletes the second record itself and nulls its slot, and release is expected to pass
  // over that slot. The two counted objects, one per list, must each be deleted once.
  delete (*downloads)[1];
  (*downloads)[1] = nullptr;  // null pointers are passed over
  (*history)[0]->HostObject = new CountedHostObject(&destroyed);
  downloads.reset();
  history.reset();
  EXPECT_EQ(destroyed, 2);

  // A record the host owns deletes its object too, and moves it along.
  {
    DownloadFileInfo info;
    info.HostObject = new CountedHostObject(&destroyed);
    DownloadFileInfo moved(std::move(info));
    EXPECT_EQ(info.HostObject, nullptr);
  }
  EXPECT_EQ(destroyed, 3);
}

// A loaded list is the host's to change as C++ programs change such
// objects, until it goes back: longer and shorter texts (in and out of the
// strings' inline buffers, past 4096 bytes), host objects, records of the
// host's own added and records taken out, an array that grows and shrinks.
// Release then frees whatever the list holds, each host object once.
TEST_F(DownloadListFiles, ALoadedListIsTheHostsToChangeUntilItIsReleased) {
  // 1100 pointers take at least 4400 bytes, so the array the host changes is larger than 4096
  // bytes.
  constexpr std::size_t kRecords = 1100;  // the array crosses 4096 bytes
  const KivWString long_text(3000, KivWChar('l'));
  HostList<DownloadRecord> downloads;
  HostList<DownloadFileInfo> history;
  for (std::size_t i = 0; i < kRecords; ++i) {
    const std::string key = "k" + std::to_string(i);
    FillDownload(downloads.Add(key.c_str()), "1").FileInfo.Url = i == 5 ? long_text : W("u");
    history.Add(key.c_str()).Url = i == 5 ? long_text : W("u");
  }
  ASSERT_EQ(Save(downloads), 1);
  ASSERT_EQ(Save(history), 1);

  int destroyed = 0;
  // Works on both list types: file_of maps a record to its DownloadFileInfo. It lengthens a short
  // text, adds a 2500-unit Crc32, shrinks the long text, adds a host object to record 1, appends a
  // record of the host's own with another object, and deletes and erases record 2.
  auto change = [&](auto& list, auto file_of) {
    ASSERT_EQ(list.size(), kRecords);
    EXPECT_EQ(file_of(*list[5]).Url, long_text);
    file_of(*list[0]).Url = W("a text longer than the inline buffer");
    file_of(*list[1]).Crc32 = KivWString(2500, KivWChar('c'));
    file_of(*list[5]).Url = W("short");
    file_of(*list[5]).Url.shrink_to_fit();
    file_of(*list[1]).HostObject = new CountedHostObject(&destroyed);
    using Record = std::remove_pointer_t<typename std::remove_reference_t<decltype(list)>::value_type>;
    auto own = std::make_unique<Record>();
    file_of(*own).Url = long_text;
    file_of(*own).HostObject = new CountedHostObject(&destroyed);
    list.push_back(own.release());
    delete list[2];
    list.erase(list.begin() + 2);
    list.shrink_to_fit();
  };
  auto loaded = LoadDownloads();
  ASSERT_NE(loaded, nullptr);
  change(*loaded, [](DownloadRecord& r) -> DownloadFileInfo& { return r.FileInfo; });
  auto loaded_history = LoadHistory();
  ASSERT_NE(loaded_history, nullptr);
  change(*loaded_history, [](DownloadFileInfo& r) -> DownloadFileInfo& { return r; });
  loaded.reset();
  loaded_history.reset();
  // Two counted objects per list: record 1's and the appended record's.
  EXPECT_EQ(destroyed, 4);
#if defined(_WIN32)
  // On Windows the process heap must still validate after both lists were released.
  EXPECT_NE(HeapValidate(GetProcessHeap(), 0, nullptr), 0);
#endif
}

// Texts outside ASCII go through the calling thread's ANSI code page; paths
// do not. The Windows cases run where the test's environment names the code
// page.
TEST_F(DownloadListFiles, NonAsciiTextsRoundTripThroughTheAnsiCodePage) {
  // Each row pairs a code page with a text and the bytes expected in the file for it.
  struct Case {
    const char* code_page;  // "utf-8" natively
    std::vector<KivWChar> text;
    std::string bytes;
  };
  const Case cases[] = {
      {"utf-8", {0x4e2d, 0x6587, 0x00e9}, "\xe4\xb8\xad\xe6\x96\x87\xc3\xa9"},
      {"1252", {0x00e9, 0x00fc}, "\xe9\xfc"},
      {"936", {0x4e2d, 0x6587}, "\xd6\xd0\xce\xc4"},
  };
  // Only the rows whose code page matches the test environment run.
  for (const Case* row : kiv::test::CasesOfThisCodePage(cases)) {
    const Case& c = *row;
    fs::remove(file_);
    const KivWString text(c.text.begin(), c.text.end());
    HostList<DownloadRecord> list;
    DownloadRecord& r = list.Add("k");
    r.FileInfo.Key += text;
    r.FileInfo.FilePath = W("C:\\") + text + W(".apk");
    r.ImgFilePath = text;
    ASSERT_EQ(Save(list), 1);
    const std::string written = Content();
    // Keys and other texts are written as the code page's bytes, and loading turns them back into
    // the same wide texts.
    EXPECT_NE(written.find("<k" + c.bytes + " "), std::string::npos);
    EXPECT_NE(written.find("FilePath=\"C:\\" + c.bytes + ".apk\""), std::string::npos);
    auto loaded = LoadDownloads();
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->size(), 1u);
    EXPECT_EQ((*loaded)[0]->FileInfo.Key, r.FileInfo.Key);
    EXPECT_EQ((*loaded)[0]->FileInfo.FilePath, r.FileInfo.FilePath);
    EXPECT_EQ((*loaded)[0]->ImgFilePath, text);

    // Paths stay wide all the way to the system: both families in a list
    // file named in these characters, in a folder named so too.
    const KivWString folder = WidePath(dir_) + W("/") + text;
    // The folder and the file are named with the same characters, so the library must pass the
    // wide path to the system without converting it.
    ASSERT_TRUE(fs::create_directory(fs::path(folder.c_str()))) << c.code_page;
    const KivWString path = folder + W("\\") + text + W(".xml");
    HostList<DownloadRecord> downloads;
    downloads.Add("d").FileInfo.Key += text;
    downloads.Add("e");
    HostList<DownloadFileInfo> history;
    history.Add("h").Key += text;
    history.Add("i");
    ASSERT_EQ(KivUtilsSaveDownloadList(downloads.get(), path.c_str()), 1);
    ASSERT_EQ(KivUtilsSaveGameHistoryList(history.get(), path.c_str()), 1);
    EXPECT_EQ(KivUtilsGetDownloadCount(path.c_str()), 2);
    EXPECT_EQ(KivUtilsGetHistoryCount(path.c_str()), 2);
    LoadedDownloads loadedDownloads(KivUtilsLoadDownloadList(path.c_str()));
    LoadedHistory loadedHistory(KivUtilsLoadGameHistoryList(path.c_str()));
    ASSERT_NE(loadedDownloads, nullptr);
    ASSERT_NE(loadedHistory, nullptr);
    ASSERT_EQ(loadedDownloads->size(), 2u);
    ASSERT_EQ(loadedHistory->size(), 2u);
    EXPECT_EQ((*loadedDownloads)[0]->FileInfo.Key, W("d") + text);
    EXPECT_EQ((*loadedHistory)[0]->Key, W("h") + text);
    HostList<DownloadRecord> removeDownload;
    removeDownload.Add("d").FileInfo.Key += text;
    HostList<DownloadFileInfo> removeHistory;
    removeHistory.Add("h").Key += text;
    EXPECT_EQ(KivUtilsRemoveDownloadList(removeDownload.get(), path.c_str()), 1);
    EXPECT_EQ(KivUtilsRemoveGameHistoryList(removeHistory.get(), path.c_str()), 1);
    EXPECT_EQ(KivUtilsGetDownloadCount(path.c_str()), 1);
    EXPECT_EQ(KivUtilsGetHistoryCount(path.c_str()), 1);
    std::vector<KivWString> names;
    for (const auto& entry : fs::directory_iterator(fs::path(folder.c_str())))
      names.push_back(WidePath(entry.path().filename()));
    // After both saves and removes, only the list file is in the folder: no temporary file and no
    // ".bad" copy.
    EXPECT_EQ(names, std::vector<KivWString>{text + W(".xml")}) << c.code_page;
  }
}

#if !defined(_WIN32)
// A process killed at any moment of a save leaves the old list or the new
// one: every record with the same statistics, never a mix or a broken file.
TEST_F(DownloadListFiles, AKilledSaveLeavesTheOldOrTheNewList) {
  // The child saves the same 300 records over and over, each pass with one generation number in
  // every SustainedTime. A file that mixed two passes would show two different values.
  constexpr int kRecords = 300;
  HostList<DownloadRecord> list;
  for (int i = 0; i < kRecords; ++i) list.Add(("item" + std::to_string(i)).c_str());
  ASSERT_EQ(Save(list), 1);
  // The fixed seed makes the kill delays, from 1000 to 40999 microseconds, the same on every run.
  std::mt19937 random(12345);
  for (int round = 0; round < 12; ++round) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Each round starts its generations one million apart, so the values of different rounds
      // never meet.
      for (int32_t generation = round * 1000000;; ++generation) {
        for (DownloadRecord* r : *list.get()) r->SustainedTime = generation;
        // A failed save ends the child with code 2 instead of a signal, which the WIFSIGNALED
        // check below reports.
        if (Save(list) != 1) ::_exit(2);
      }
    }
    ::usleep(1000 + random() % 40000);
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the saving child failed";
    auto loaded = LoadDownloads();
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->size(), static_cast<std::size_t>(kRecords)) << "round " << round;
    // Every record must hold the same SustainedTime as the first: the whole list from one save.
    for (const DownloadRecord* r : *loaded) ASSERT_EQ(r->SustainedTime, loaded->front()->SustainedTime);
    EXPECT_EQ(KivUtilsGetDownloadCount(path_.c_str()), kRecords);
    EXPECT_FALSE(fs::exists(file_.string() + ".bad"));
  }
}
#endif

}  // namespace
