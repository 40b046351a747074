// The work of each family of exports the host guide calls safe from several
// threads at once, in the way the guide allows: digests, the cipher, Base64,
// the usage record, lookups in documents of their own and in one shared
// document, the driver catalogue, extraction into folders of their own, list
// files at paths of their own, random strings, and the configuration path's
// first call.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "KivUtils.h"
#include "encoding/composite_codes.h"
#include "stress/stress_run.h"
#include "support/test_files.h"
#include "support/zip_writer.h"

namespace kiv::test {

namespace {

namespace fs = std::filesystem;

// Names each thread's files and folders and marks its texts, so no two threads share a path:
// thread 3 gives "t3".
std::string Tag(int thread) { return "t" + std::to_string(thread); }

// Widens byte by byte, for ASCII text only.
WString Wide(const std::string& ascii) { return WString(ascii.begin(), ascii.end()); }

// Copies ASCII into a fixed wide field of a library struct and ends it with 0. Bytes go through
// unsigned char, so none above 0x7F would turn negative.
void SetText(KivWChar* field, const std::string& ascii) {
  for (char c : ascii) *field++ = static_cast<KivWChar>(static_cast<unsigned char>(c));
  *field = 0;
}

// A file that is missing or cannot be opened reads as "", so an extraction that left a file out
// shows up as a difference in the result text instead of as an exception.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Pads the XML and encodes it as data-file text, the form written below as UbrCustom.dat and
// UbrConfig.dat.
std::string DataFile(const std::string& xml) { return encoding::EncodeDataFileText(encoding::PadForDataFile(xml)); }

class Digests : public Workload {
 public:
  void Prepare(const fs::path& dir) override {
    // Large enough for several chunks, with a size of each thread's own.
    for (int t = 0; t < kStressThreads; ++t) {
      const fs::path file = dir / (Tag(t) + ".bin");
      // Thread 3's file holds 200000 + 2991 = 202991 bytes; since every size differs, a digest
      // handed to the wrong thread changes the text.
      WriteFile(file, PatternBytes(200000 + 997 * static_cast<std::size_t>(t)));
      paths_.push_back(WidePath(file));
    }
  }
  std::string Run(int thread, int) override {
    const WString& path = paths_[static_cast<std::size_t>(thread)];
    // 33 units: a 32-digit hex digest and its terminator, reused by all three MD5 calls.
    KivWChar md5[33];
    std::ostringstream out;
    out << CalcFileCrc(path.c_str()) << ' ' << CalcFileSize(path.c_str()) << ' '
        << Narrow(GetFileMD5(path.c_str(), md5));
    const std::string buffer = PatternBytes(1000 + static_cast<std::size_t>(thread));
    out << ' ' << Narrow(GetBufferMD5(buffer.data(), static_cast<std::uint32_t>(buffer.size()), md5));
    // Only the first three bytes are set and the rest are zero, so each thread formats a digest of
    // its own without hashing anything.
    const unsigned char digest[16] = {static_cast<unsigned char>(thread), 0xAB, 0xCD};
    MD5ToString(digest, md5);
    out << ' ' << Narrow(md5);
    return out.str();
  }

 private:
  std::vector<WString> paths_;
};

class Cipher : public Workload {
 public:
  void Prepare(const fs::path&) override {}
  std::string Run(int thread, int) override {
    // The text grows with the thread: thread 3's "a text of thread t3xxx" has 22 units, so the
    // cipher buffer below gets 2 * 22 + 32 = 76 bytes.
    const WString text = Wide("a text of thread " + Tag(thread) + std::string(static_cast<std::size_t>(thread), 'x'));
    const auto units = static_cast<std::uint32_t>(text.size());
    std::vector<unsigned char> cipher(2 * units + 32);
    const std::uint32_t bytes = KivEncrypt(text.c_str(), units, cipher.data());
    std::vector<KivWChar> back(bytes / 2 + 2);
    const int length = KivDecrypt(cipher.data(), bytes, back.data());
    std::ostringstream out;
    out << bytes << ' ' << length << ' ' << Narrow(back.data()) << ' ';
    // Every cipher byte goes into the result, so the cipher must come out the same for the same
    // text whatever the other threads do.
    for (std::uint32_t i = 0; i < bytes; ++i) out << static_cast<int>(cipher[i]) << ',';
    return out.str();
  }
};

class Encodings : public Workload {
 public:
  void Prepare(const fs::path&) override {}
  std::string Run(int thread, int) override {
    const WString text = Wide("Base64 of " + Tag(thread) + std::string(static_cast<std::size_t>(thread) * 5, '+'));
    // Room for the encoding with some to spare: thread 2's text has 12 + 10 = 22 units, giving 4 *
    // 23 / 3 + 8 = 38 units.
    std::vector<KivWChar> out(4 * (text.size() + 1) / 3 + 8);
    const int written = Base64Encode(text.c_str(), static_cast<std::uint32_t>(text.size()), out.data());
    return std::to_string(written) + ' ' + Narrow(out.data()) + ' ' + std::to_string(Base64Decode());
  }
};

class UsageRecord : public Workload {
 public:
  void Prepare(const fs::path&) override {}
  std::string Run(int thread, int) override {
    KivInstallerUiRecord record{};
    // Each field depends on the thread, so a record mixed up between threads would show in the
    // text.
    record.clickcount_detail = thread;
    record.clickcount_install = -thread;
    record.runtime_once = 1000 * thread;
    char* info = nullptr;
    const int length = BuildKivInstallerUiRecordInfo(&record, Wide("host-" + Tag(thread)).c_str(), &info);
    // A null result is written as "(none)"; release is still called with it.
    const std::string text = info != nullptr ? std::string(info) : std::string("(none)");
    ReleaseKivInstallerUiRecordInfo(info);
    return std::to_string(length) + ' ' + text;
  }
};

const char kSafetyLibrary[] =
    "<?xml version=\"1.0\" ?>\n<safetylibrary version=\"1\">\n<apkpermissions>"
    "<permissions enname=\"p0\" cnname=\"zero\" scores=\"5\" suggest=\"ok\"/>"
    "<permissions enname=\"p1\" cnname=\"one\" scores=\"7\"/>"
    "<permissions enname=\"p2\" cnname=\"two\" scores=\"9\" suggest=\"later\"/>"
    "</apkpermissions>\n<apkmd5><e value=\"900150983cd24fb0d6963f7d28e17f72\" rate=\"safe\" suggest=\"go\"/></apkmd5>"
    "<safetylevel><l scoresMin=\"0\" scoresMax=\"3\" rate=\"low\" suggest=\"a\" starlevel=\"1\"/>"
    "<l scoresMin=\"3\" scoresMax=\"100\" rate=\"ok\" suggest=\"fine\" starlevel=\"4\"/></safetylevel>"
    "</safetylibrary>\n";

std::string LookUp(const KivXmlDocument* document, int thread) {
  PermissionInfo permission{};
  // P0 to P3 are in upper case, against the document's lower-case names; P3, for threads 3 and 7,
  // names no entry there.
  SetText(permission.enname, "P" + std::to_string(thread % 4));
  const int found = GetPermissionInfo(document, &permission);
  RateInfo rate{};
  // Odd threads leave md5 empty and give only the score; scores 0 to 7 fall on both sides of the
  // levels' shared bound of 3.
  if (thread % 2 == 0) SetText(rate.md5, "900150983CD24FB0D6963F7D28E17F72");
  rate.score = thread;
  const int rated = GetRateInfo(document, &rate);
  std::ostringstream out;
  out << found << ' ' << Narrow(permission.cnname) << ' ' << permission.scores << ' ' << Narrow(permission.suggest)
      << ' ' << rated << ' ' << Narrow(rate.rate) << ' ' << Narrow(rate.suggest) << ' ' << rate.starlevel;
  return out.str();
}

// Each thread opens the file, looks up and closes its own document.
class OwnDocuments : public Workload {
 public:
  void Prepare(const fs::path& dir) override {
    WriteFile(dir / "UbrCustom.dat", DataFile(kSafetyLibrary));
    path_ = WidePath(dir / "UbrCustom.dat");
  }
  std::string Run(int thread, int) override {
    KivXmlDocument* document = OpenKivEncodeFile(path_.c_str());
    const std::string found = document != nullptr ? LookUp(document, thread) : "(not opened)";
    // Closing is called even when the open failed and document is null.
    CloseKivEncodeFile(document);
    return found;
  }

 protected:
  // Protected so SharedDocument opens the same file.
  WString path_;
};

// Every thread looks up in one document, opened before they start.
class SharedDocument : public OwnDocuments {
 public:
  // CompareWithLoneRuns calls Open once before the threads start and Close after the lone runs, so
  // the concurrent and the lone lookups read one document.
  void Open() override { document_ = OpenKivEncodeFile(path_.c_str()); }
  void Close() override { CloseSafetyLibrary(document_); }
  std::string Run(int thread, int) override {
    return document_ != nullptr ? LookUp(document_, thread) + ' ' + std::to_string(OpenSafetyLibrary())
                                : "(not opened)";
  }

 private:
  KivXmlDocument* document_ = nullptr;
};

// The catalogue beside the library, loaded by every call.
class DriverCatalogue : public Workload {
 public:
  void Prepare(const fs::path&) override {}
  // The catalogue is written in Open, not Prepare, because it sits in the library's directory
  // rather than in the fixture folder; Close removes it again.
  void Open() override {
    WriteFile(catalogue_,
              DataFile("<divurur version='1.0'><phonelist><vendor id='18d1'>"
                       "<product id='4ee2'><debug module='true'/><identify type='productstring'/><modulelist><module>"
                       "<win732driver>w7.inf</win732driver><xp32driver>xp.inf</xp32driver></module></modulelist>"
                       "</product><product id='4ee3'><debug module='false'/><identify type='x'/><modulelist>"
                       "<module><win764driver>w64.inf</win764driver></module></modulelist></product></vendor>"
                       "</phonelist></divurur>"));
  }
  void Close() override { fs::remove(catalogue_); }
  std::string Run(int thread, int) override {
    DriverXmlInfo info{};
    info.vendorId = 0x18d1;
    // Threads cycle through 0x4ee2, 0x4ee3 and 0x4ee4; the last, for threads 2 and 5, has no entry
    // in the catalogue.
    info.productId = 0x4ee2 + static_cast<std::uint32_t>(thread % 3);
    const int found = GetKivDriverXmlInfo(&info);
    std::ostringstream out;
    out << found << ' ' << info.debugModule << ' ' << info.identifyType << ' ' << Narrow(info.xp32driver) << ' '
        << Narrow(info.win732driver) << ' ' << Narrow(info.win764driver);
    return out.str();
  }

 private:
  // The catalogue sits beside the library, at a path built from the KIV_TEST_LIBRARY_DIR macro.
  const fs::path catalogue_ = LibraryDirectory(KIV_TEST_LIBRARY_DIR) / "UbrConfig.dat";
};

// Every thread extracts one archive into a folder of its own: deflated
// items, one large enough for several chunks, a stored one, folders.
class Extraction : public Workload {
 public:
  void Prepare(const fs::path& dir) override {
    dir_ = dir;
    // The third argument 0 gives the stored entry; "c/" is a folder entry, checked below with
    // is_directory.
    WriteFile(dir / "archive.zip",
              BuildZip({ZipEntry("big.bin", PatternBytes(300000)), ZipEntry("a/b/small.txt", "small text"),
                        ZipEntry("a/stored.txt", "stored text", 0), ZipEntry("c/", "")}));
    archive_ = WidePath(dir / "archive.zip");
  }
  std::string Run(int thread, int round) override {
    // One folder per thread and round; the lone run passes round = rounds, so it never reuses a
    // folder of the concurrent rounds.
    const fs::path dest = dir_ / (Tag(thread) + "-" + std::to_string(round));
    const int result = UnZipAllFile(WidePath(dest).c_str(), archive_.c_str());
    std::ostringstream out;
    // big.bin is compared, not printed, and shows as 1 or 0.
    out << result << ' ' << (ReadAll(dest / "big.bin") == PatternBytes(300000)) << ' '
        << ReadAll(dest / "a" / "b" / "small.txt") << ' ' << ReadAll(dest / "a" / "stored.txt") << ' '
        << fs::is_directory(dest / "c");
    std::error_code ignored;
    // The error code keeps a failed removal from throwing out of Run.
    fs::remove_all(dest, ignored);
    return out.str();
  }

 private:
  fs::path dir_;
  WString archive_;
};

KivWString HostText(const std::string& ascii) {
  KivWString text;
  // ASCII only: each char becomes one unit.
  for (char c : ascii) text.push_back(static_cast<KivWChar>(c));
  return text;
}

// Every thread saves, loads, counts and removes in list files of its own.
class ListFiles : public Workload {
 public:
  void Prepare(const fs::path& dir) override { dir_ = dir; }
  std::string Run(int thread, int round) override {
    // Thread 2 in round 0 uses t2-0-downloads.xml and t2-0-history.xml.
    const std::string base = Tag(thread) + "-" + std::to_string(round);
    const WString downloads = WidePath(dir_ / (base + "-downloads.xml"));
    const WString history = WidePath(dir_ / (base + "-history.xml"));
    // The unique_ptrs own the entries; the lists handed to the library only point at them.
    std::vector<std::unique_ptr<DownloadRecord>> records;
    std::vector<std::unique_ptr<DownloadFileInfo>> infos;
    DownloadRecordList record_list;
    DownloadFileInfoList info_list;
    // 3 + thread entries: thread 4 saves d0 to d6 with sizes 0 to 600, and h0 to h6.
    for (int i = 0; i < 3 + thread; ++i) {
      records.push_back(std::make_unique<DownloadRecord>());
      records.back()->FileInfo.Key = HostText("d" + std::to_string(i));
      records.back()->FileInfo.FileSize = 100u * static_cast<unsigned>(i);
      record_list.push_back(records.back().get());
      infos.push_back(std::make_unique<DownloadFileInfo>());
      infos.back()->Key = HostText("h" + std::to_string(i));
      info_list.push_back(infos.back().get());
    }
    std::ostringstream out;
    out << KivUtilsSaveDownloadList(&record_list, downloads.c_str()) << ' '
        << KivUtilsSaveGameHistoryList(&info_list, history.c_str()) << ' '
        << KivUtilsGetDownloadCount(downloads.c_str()) << ' ' << KivUtilsGetHistoryCount(history.c_str());
    if (DownloadRecordList* loaded = KivUtilsLoadDownloadList(downloads.c_str())) {
      for (const DownloadRecord* r : *loaded)
        out << ' ' << Narrow(r->FileInfo.Key.c_str()) << ':' << r->FileInfo.FileSize;
      KivUtilsReleseDownloadList(loaded);
    }
    if (DownloadFileInfoList* loaded = KivUtilsLoadGameHistoryList(history.c_str())) {
      for (const DownloadFileInfo* r : *loaded) out << ' ' << Narrow(r->Key.c_str());
      KivUtilsReleseDownloadHistoryList(loaded);
    }
    // With only the first entry kept, removal takes d0 and h0, and the counts that follow are
    // taken after it.
    record_list.resize(1);
    info_list.resize(1);
    out << ' ' << KivUtilsRemoveDownloadList(&record_list, downloads.c_str()) << ' '
        << KivUtilsRemoveGameHistoryList(&info_list, history.c_str()) << ' '
        << KivUtilsGetDownloadCount(downloads.c_str()) << ' ' << KivUtilsGetHistoryCount(history.c_str());
    std::error_code ignored;
    fs::remove(dir_ / (base + "-downloads.xml"), ignored);
    fs::remove(dir_ / (base + "-history.xml"), ignored);
    return out.str();
  }

 private:
  fs::path dir_;
};

// Seeded by the clock: only the shape of the text is the same every time.
class RandomStrings : public Workload {
 public:
  void Prepare(const fs::path&) override {}
  std::string Run(int thread, int) override {
    // thread + 3 units, all '#': thread 0's buffer is 3 units.
    std::vector<KivWChar> text(static_cast<std::size_t>(thread) + 3, KivWChar('#'));
    const int result = GetRandString(text.data(), thread + 1);
    // Asked for thread + 1 letters, the text must end with 0 at index thread + 1 and leave the
    // last '#' untouched. For thread 0 that means text[0] is a letter, text[1] is 0 and text[2] is
    // '#'.
    bool letters = text[static_cast<std::size_t>(thread) + 1] == 0 && text.back() == KivWChar('#');
    for (int i = 0; i <= thread; ++i)
      letters = letters && text[static_cast<std::size_t>(i)] >= 'a' && text[static_cast<std::size_t>(i)] <= 'z';
    return std::to_string(result) + ' ' + std::to_string(letters);
  }
};

// The configuration file's path is built by the first call, also when
// several threads make it at once; every caller sees the same counters.
// Only that: the configuration functions themselves take one thread at a
// time.
class ConfigurationPath : public Workload {
 public:
  void Prepare(const fs::path&) override {}
  std::string Run(int, int) override {
    std::ostringstream out;
    // The address is the result: every thread and the lone run must print the same one. In the
    // first-calls child role this is the process's first call, made by all threads at once.
    out << static_cast<const void*>(GetKivPCSetingStatictic());
    return out.str();
  }
};

// Matches WorkloadMaker, so each entry holds a plain function pointer.
template <typename W>
std::unique_ptr<Workload> Make() {
  return std::make_unique<W>();
}

}  // namespace

const std::vector<NamedWorkload>& Workloads() {
  // Built once on first use; FirstCalls finds a workload here by its name.
  static const std::vector<NamedWorkload> workloads = {
      {"digests", Make<Digests>},
      {"cipher", Make<Cipher>},
      {"encodings", Make<Encodings>},
      {"usage_record", Make<UsageRecord>},
      {"own_documents", Make<OwnDocuments>},
      {"shared_document", Make<SharedDocument>},
      {"driver_catalogue", Make<DriverCatalogue>},
      {"extraction", Make<Extraction>},
      {"list_files", Make<ListFiles>},
      {"random_strings", Make<RandomStrings>},
      {"configuration_path", Make<ConfigurationPath>},
  };
  return workloads;
}

}  // namespace kiv::test
