// Every export, with each of its allocations made to fail in turn: the call
// returns its failure value (or manages without the memory and does its
// whole work), nothing crashes or leaks, files are the old ones or the new
// ones, and the same call then succeeds.
#include <gtest/gtest.h>
#include <sanitizer/lsan_interface.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <new>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "KivUtils.h"
#include "anomaly/allocation_hook.h"
#include "anomaly/allocation_rows.h"
#include "encoding/composite_codes.h"
#include "support/test_files.h"
#include "support/zip_writer.h"

namespace {

namespace fs = std::filesystem;
using kiv::test::Armed;
using kiv::test::CheckEveryAllocation;
using kiv::test::ExportCall;
using kiv::test::OneOf;
using kiv::test::WidePath;
using kiv::test::ZipEntry;

using Text = std::basic_string<KivWChar>;

// Each char is widened to one unit by value, which keeps the text only for ASCII. Every caller
// here passes ASCII.
Text W(const std::string& ascii) { return Text(ascii.begin(), ascii.end()); }

std::string Narrow(const KivWChar* text) { return kiv::test::Narrow(text); }
std::string Narrow(const Text& text) { return kiv::test::Narrow(text.c_str()); }

std::string ReadAll(const fs::path& path) {
  // Opening at the end (ate) makes tellg the file's size. The read then starts again from offset
  // 0.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  // A missing or unreadable file gives the same empty text as an empty file. Listing reports a
  // missing folder separately.
  if (!in) return std::string();
  std::string bytes(static_cast<std::size_t>(in.tellg()), '\0');
  in.seekg(0);
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

// The folder's entries and their bytes, names sorted: what a call left.
std::string Listing(const fs::path& dir) {
  // The map sorts the relative names, so two calls that leave the same files give the same text
  // whatever order the directory iterator yields. A folder shows as <folder>, a missing root as
  // "(no folder)", and an empty one as "".
  std::map<std::string, std::string> entries;
  if (!fs::exists(dir)) return "(no folder)";
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    const std::string name = entry.path().lexically_relative(dir).generic_string();
    entries[name] = entry.is_directory() ? "<folder>" : ReadAll(entry.path());
  }
  std::string text;
  for (const auto& [name, bytes] : entries) text += name + " = [" + bytes + "]\n";
  return text;
}

std::string Result(long long value, const std::string& rest = std::string()) {
  // For example, Result(0, "x") is "0 | x" and Result(0) is just "0". The rows' expected texts are
  // written in this form.
  return std::to_string(value) + (rest.empty() ? "" : " | " + rest);
}

// What a call returned, then what it left: the call first.
template <typename Call, typename State>
std::string Then(Call&& call, State&& state) {
  // The call runs in a statement of its own before state() is called. If both were arguments of
  // one call, their order of evaluation would be unspecified, and the state could be read before
  // the call left it.
  const auto result = Armed(call);
  return Result(static_cast<long long>(result), state());
}

// ---------------------------------------------------------------------------
// The controls: the hook reaches every allocator the library uses, and the
// leak check is on and sees a leak.

TEST(AllocationHook, RefusesEveryFormOfAllocationOnlyWhileArmed) {
  // Each allocator must return null, and the disarm report must show that it both failed and
  // counted exactly one allocation. An allocator that bypasses the hook, or that is counted twice,
  // fails the check.
  const auto refused = [](auto&& allocate) {
    kiv::test::ArmAllocationFailure(1);
    const bool null = allocate() == nullptr;
    const kiv::test::AllocationCount seen = kiv::test::DisarmAllocationFailure();
    return null && seen.failed && seen.counted == 1;
  };
  EXPECT_TRUE(refused([] { return std::malloc(8); }));
  EXPECT_TRUE(refused([] { return std::calloc(2, 8); }));
  // realloc with a null pointer allocates like malloc, so realloc's allocating path must also pass
  // through the hook.
  EXPECT_TRUE(refused([] { return std::realloc(nullptr, 8); }));
  EXPECT_TRUE(refused([] { return std::aligned_alloc(64, 64); }));
  EXPECT_TRUE(refused([] { return new (std::nothrow) char; }));
  EXPECT_TRUE(refused([] { return new (std::nothrow) char[8]; }));
  // The 64-byte alignment sends new and new[] to the aligned operator new overloads, separate
  // entry points that must fail as well.
  struct alignas(64) Wide {
    char bytes[64];
  };
  EXPECT_TRUE(refused([] { return new (std::nothrow) Wide; }));
  EXPECT_TRUE(refused([] { return new (std::nothrow) Wide[2]; }));
  EXPECT_TRUE(refused([] {
    void* block = nullptr;
    return posix_memalign(&block, 64, 64) == 0 ? block : nullptr;
  }));
  // The throwing forms of new must raise std::bad_alloc rather than return null. Here only the
  // report's failed flag is checked, not its count.
  const auto throws = [](auto&& allocate) {
    kiv::test::ArmAllocationFailure(1);
    bool thrown = false;
    try {
      allocate();
    } catch (const std::bad_alloc&) {
      thrown = true;
    }
    return kiv::test::DisarmAllocationFailure().failed && thrown;
  };
  EXPECT_TRUE(throws([] { return new char; }));
  EXPECT_TRUE(throws([] { return new char[8]; }));
  EXPECT_TRUE(throws([] { return new Wide; }));
  EXPECT_TRUE(throws([] { return new Wide[2]; }));

  // zlib, a shared library, allocates through the hook too.
  z_stream stream{};
  kiv::test::ArmAllocationFailure(1);
  // A raw inflate (negative window bits) allocates its state in inflateInit2. A refused allocation
  // there gives Z_MEM_ERROR.
  EXPECT_EQ(inflateInit2(&stream, -MAX_WBITS), Z_MEM_ERROR);
  EXPECT_TRUE(kiv::test::DisarmAllocationFailure().failed);

  // Disarmed, nothing is refused or counted.
  void* block = std::malloc(8);
  EXPECT_NE(block, nullptr);
  std::free(block);
}

// A leak hidden from the scan (its only pointer scrambled) is reported; once
// the pointer is back, it is not.
TEST(AllocationHook, TheLeakCheckIsOnAndFindsALeak) {
  // The static lives in memory that LeakSanitizer scans. Because only the XORed value is stored
  // there, no word points at the block, so the block looks unreferenced.
  static std::uintptr_t hidden = 0;
  constexpr std::uintptr_t kScramble = 0x5A5A5A5A5A5A5A5Aull;
  hidden = reinterpret_cast<std::uintptr_t>(std::malloc(77)) ^ kScramble;
  std::fprintf(stderr, "The leak of 77 bytes reported next is made on purpose:\n");
  // The recoverable check reports leaks without ending the process, so the test can restore the
  // pointer and check again.
  EXPECT_NE(__lsan_do_recoverable_leak_check(), 0) << "LeakSanitizer is off: run with ASAN_OPTIONS=detect_leaks=1";
  // XORing again gives back the real address, so the block is freed. The second check must then
  // find nothing.
  std::free(reinterpret_cast<void*>(hidden ^ kScramble));
  EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
}

// ---------------------------------------------------------------------------
// Digests, codes, the cipher, the usage record, the log: results in the
// caller's buffers.

class BufferExports : public kiv::test::TempDirTest {};

constexpr char kEmptyMd5[] = "d41d8cd98f00b204e9800998ecf8427e";

// The 300000-byte file gives the file digest, CRC and size exports real content to read.
TEST_F(BufferExports, FailForMemoryWithTheirFailureValues) {
  const fs::path data = dir_ / "data.bin";
  kiv::test::WriteFile(data, kiv::test::PatternBytes(300000));
  const Text path = WidePath(data);
  KivWChar out[64];
  // Each unit becomes 0x5A5A, so shown() reads a first unit still holding 0x5A5A as "untouched",
  // meaning the export wrote nothing.
  const auto clear = [&] { std::fill(std::begin(out), std::end(out), KivWChar(0x5A5A)); };
  const auto shown = [&] { return out[0] == 0x5A5A ? std::string("untouched") : Narrow(out); };
  const Text text = W("Some text to encode, 33 bytes...");
  unsigned char cipher[128];
  const auto clear_cipher = [&] { std::memset(cipher, 0xA5, sizeof cipher); };
  // All 128 bytes are shown as hex, high nibble first. untouched_cipher is 128 pairs of "a5",
  // matching clear_cipher's fill, so KivEncrypt's accepted failure is a return of 0 with no byte
  // written.
  const auto cipher_shown = [&] {
    std::string hex;
    for (unsigned char byte : cipher) {
      hex += "0123456789abcdef"[byte >> 4];
      hex += "0123456789abcdef"[byte & 15];
    }
    return hex;
  };
  const KivInstallerUiRecord record{1, 2, 3, 4, 5, 6, 7, 8, 9, -10};
  // This address belongs to the test. If info still equals it after a call, the export stored no
  // buffer. It is never released.
  char* const kUntouched = reinterpret_cast<char*>(&out);
  char* info = kUntouched;
  // KivLogcat's file is in the library's folder, not in dir_.
  const fs::path log = kiv::test::LibraryDirectory(KIV_TEST_LIBRARY_DIR) / "KivLogcat.txt";
  std::string log_before;
  std::string untouched_cipher;
  for (std::size_t i = 0; i < sizeof cipher; ++i) untouched_cipher += "a5";

  const std::vector<ExportCall> rows = {
      {"MD5ToString", clear,
       [&] {
         // Only the first three bytes are nonzero; the other thirteen are zero-initialized.
         const unsigned char digest[16] = {1, 2, 3};
         // MD5ToString returns nothing, so the row shows only the text it wrote.
         Armed([&] { MD5ToString(digest, out); });
         return shown();
       },
       OneOf({})},
      {"GetBufferMD5", clear, [&] { return Then([&] { return GetBufferMD5("abc", 3, out) == out; }, shown); },
       OneOf({})},
      {"GetFileMD5", clear, [&] { return Then([&] { return GetFileMD5(path.c_str(), out) == out; }, shown); },
       OneOf({Result(1, kEmptyMd5)})},
      {"CalcFileCrc", [] {}, [&] { return Result(Armed([&] { return CalcFileCrc(path.c_str()); })); }, OneOf({"0"})},
      {"CalcFileSize", [] {}, [&] { return Result(Armed([&] { return CalcFileSize(path.c_str()); })); }, OneOf({"0"})},
      {"GetRandString", clear,
       [&] {
         const int result = Armed([&] { return GetRandString(out, 20); });
         const std::string letters = shown();
         // The letters are random, so any 20 lowercase letters show as "20 letters". Any other
         // output is shown as it stands.
         const bool lower =
             letters.size() == 20 && letters.find_first_not_of("abcdefghijklmnopqrstuvwxyz") == std::string::npos;
         return Result(result, lower ? "20 letters" : letters);
       },
       OneOf({})},
      {"Base64Encode", clear,
       [&] { return Then([&] { return Base64Encode(text.c_str(), 33, out); }, [&] { return shown(); }); },
       OneOf({"0 | untouched"})},
      {"Base64Decode", [] {}, [&] { return Result(Armed([] { return Base64Decode(); })); }, OneOf({})},
      {"GetPhoneName", [] {}, [&] { return Result(Armed([] { return GetPhoneName(); })); }, OneOf({})},
      {"KivEncrypt", clear_cipher,
       [&] { return Then([&] { return KivEncrypt(text.c_str(), 33, cipher); }, [&] { return cipher_shown(); }); },
       OneOf({Result(0, untouched_cipher)})},
      {"KivDecrypt",
       [&] {
         clear_cipher();
         // The ciphertext is made unarmed, so KivDecrypt is given real input. An ASSERT inside
         // this void lambda only returns from the lambda.
         ASSERT_EQ(KivEncrypt(text.c_str(), 33, cipher), 80u);
         clear();
       },
       [&] { return Then([&] { return KivDecrypt(cipher, 80, out); }, [&] { return shown(); }); },
       OneOf({"0 | untouched"})},
      {"BuildKivInstallerUiRecordInfo", [&] { info = kUntouched; },
       [&] {
         const int length = Armed([&] { return BuildKivInstallerUiRecordInfo(&record, u"host-42", &info); });
         // The sentinel is left untouched only when no buffer was stored.
         if (info == kUntouched) return Result(length, "untouched");
         // On success the text is copied out. The buffer is then released and info reset to the
         // sentinel, so a leak check after the attempt sees nothing of the test's own.
         const std::string built(info);
         ReleaseKivInstallerUiRecordInfo(info);
         info = kUntouched;
         return Result(length, built);
       },
       OneOf({"0 | untouched"})},
      {"ReleaseKivInstallerUiRecordInfo",
       [&] { ASSERT_GT(BuildKivInstallerUiRecordInfo(&record, u"host-42", &info), 0); },
       [&] {
         Armed([&] { ReleaseKivInstallerUiRecordInfo(info); });
         return std::string("released");
       },
       OneOf({}), false},
      {"KivLogcat", [&] { log_before = ReadAll(log); },
       [&] {
         const int result = Armed([&] { return KivLogcat(u"allocation %s %d", u"check", 42); });
         const std::string after = ReadAll(log);
         // rfind at position 0 tests whether the new file begins with the old one. Only an
         // appended tail is accepted as such; anything else shows as "(rewritten)".
         std::string added = after.rfind(log_before, 0) == 0 ? after.substr(log_before.size()) : "(rewritten)";
         // The line's time of day changes from call to call.
         if (added.size() == 31 && added.substr(2, 1) == ":" && added.substr(8) == " - allocation check 42\n") {
           added = "one whole line";
         }
         return Result(result, added.empty() ? "nothing" : added);
       },
       OneOf({"0 | nothing"})},
  };
  // Every row goes through the same allocation-failure sweep.
  for (const ExportCall& row : rows) CheckEveryAllocation(row);
}

// ---------------------------------------------------------------------------
// The configuration file beside this program.

// The program may run from a copy (run_from_memory.sh): the library takes
// the folder of the running program.
const fs::path kProgram = fs::read_symlink("/proc/self/exe");
const fs::path kHostDir = kProgram.parent_path();
const fs::path kConfig = kHostDir / "KivConfig.ini";

// The folder of the program as a call left it: the configuration file and
// anything else that is not the program (a temporary file, say).
std::string ConfigFolder() {
  std::string text;
  for (const auto& entry : fs::directory_iterator(kHostDir)) {
    // The program itself is skipped. Every other entry is shown with its bytes, so a leftover
    // temporary file shows up as a different state.
    if (entry.path() == kProgram) continue;
    text += entry.path().filename().string() + " = [" + ReadAll(entry.path()) + "]\n";
  }
  // An empty folder (apart from the program) shows as "(nothing)", which the first-save rows
  // expect.
  return text.empty() ? "(nothing)" : text;
}

class ConfigExports : public ::testing::Test {
 protected:
  // Each test starts without a configuration file and leaves none behind.
  void SetUp() override { fs::remove(kConfig); }
  void TearDown() override { fs::remove(kConfig); }
};

// The comment line, the CRLF line ends and the unrelated [Other] section make any rewrite that
// drops or reformats them show as a different state.
constexpr char kOldConfig[] =
    "; the host's own comment\r\n[Download]\r\nSavePath=d:/old\r\nMaxDownloadCount=3\r\n[Other]\r\nkey=value\r\n";

// The states a sequence of single writes passes through from `start`: what a
// call that writes value after value may leave when it stops on the way.
std::vector<std::string> StatesOfWrites(const std::string& start,
                                        const std::vector<std::array<const char*, 3>>& writes) {
  // Each single save runs unarmed and must return 1. A state is recorded before the first write
  // and after each one, giving writes.size() + 1 states. A multi-write export that stops part way
  // may leave any prefix of these writes.
  fs::remove(kConfig);
  if (!start.empty()) kiv::test::WriteFile(kConfig, start);
  // The "0 | " prefix matches what Then reports for a failed call returning 0.
  std::vector<std::string> states = {"0 | " + ConfigFolder()};
  for (const auto& [section, key, value] : writes) {
    EXPECT_EQ(SaveConfigValue(W(section).c_str(), W(key).c_str(), W(value).c_str()), 1);
    states.push_back("0 | " + ConfigFolder());
  }
  return states;
}

TEST_F(ConfigExports, FailForMemoryAndLeaveTheOldFileOrAStateOnTheWay) {
  const auto old_file = [] { kiv::test::WriteFile(kConfig, kOldConfig); };
  old_file();
  // The old file's folder text is the state that every all-or-nothing config row must leave.
  const std::string old_state = "0 | " + ConfigFolder();
  KivWChar out[64];
  const auto shown = [&] { return out[0] == 0x5A5A ? std::string("untouched") : Narrow(out); };
  const auto prepare_out = [&] {
    old_file();
    std::fill(std::begin(out), std::end(out), KivWChar(0x5A5A));
  };
  int32_t number = 0;
  KivPCSeting settings{};
  // The eight fields are shown in declaration order, with SavePath narrowed.
  const auto settings_shown = [&] {
    return std::to_string(settings.ExitOption) + " " + std::to_string(settings.DownloadTaskAutoLevel) + " " +
           Narrow(settings.SavePath) + " " + std::to_string(settings.MaxDownloadCount) + " " +
           std::to_string(settings.DownloadCompleteAudio) + " " + std::to_string(settings.InstallTaskAutoLevel) + " " +
           std::to_string(settings.InstallSavePath) + " " + std::to_string(settings.UpdataAutoLevel);
  };
  // These values are the ones the settings_saved writes below list, in the same order as those
  // writes' values.
  const KivPCSeting to_save{0, 2, u"e:/new", 7, 0, 1, 0, 2};

  // These are the ten writes of a default file, starting from no file.
  const std::vector<std::string> defaults =
      StatesOfWrites("", {{"Download", "DownloadTaskAutoLevel", "1"},
                          {"Download", "SavePath", "c:/KivDownload"},
                          {"Download", "MaxDownloadCount", "5"},
                          {"Download", "DownloadCompleteAudio", "1"},
                          {"BaseApp", "ExitOption", "1"},
                          {"InstallAPP", "InstallTaskAutoLevel", "1"},
                          {"InstallAPP", "SavePath", "1"},
                          {"Updata", "UpdataAutoLevel", "1"},
                          {"Download", "DownloadInfo", "DownloadInfo.xml"},
                          {"Download", "DownloadedSound", "/appicon/download-complete.wav"}});
  // The row itself starts from the old file, so the old file left as it was is also accepted.
  std::vector<std::string> after_default_failure = defaults;
  after_default_failure.push_back(old_state);
  // Starting from the old file, these are the states SaveKivPCSeting may leave, one write per
  // saved field.
  const std::vector<std::string> settings_saved =
      StatesOfWrites(kOldConfig, {{"Download", "DownloadTaskAutoLevel", "2"},
                                  {"Download", "SavePath", "e:/new"},
                                  {"Download", "MaxDownloadCount", "7"},
                                  {"Download", "DownloadCompleteAudio", "0"},
                                  {"BaseApp", "ExitOption", "0"},
                                  {"InstallAPP", "InstallTaskAutoLevel", "1"},
                                  {"InstallAPP", "SavePath", "0"},
                                  {"Updata", "UpdataAutoLevel", "2"}});
  // Taken unarmed, this pointer lets the GetKivPCSetingStatictic row check that an armed call
  // returns the same block.
  const KivPCSetingStatictic* const counters = GetKivPCSetingStatictic();

  const std::vector<ExportCall> rows = {
      {"GetConfigStringValue", prepare_out,
       [&] {
         // The section and key are given in lowercase against the file's "[Download]" and
         // "SavePath".
         return Then([&] { return GetConfigStringValue(u"download", u"savepath", out, 64); }, [&] { return shown(); });
       },
       OneOf({"0 | untouched", "0 | ReadFail"})},
      {"GetConfigStringValue (key names)", prepare_out,
       [&] {
         // With a null key the buffer holds several terminated strings. The row shows the first
         // one and the one after its terminator.
         const int result = Armed([&] { return GetConfigStringValue(u"Download", nullptr, out, 64); });
         if (out[0] == 0x5A5A) return Result(result, "untouched");
         return Result(result, Narrow(out) + "," + Narrow(out + std::char_traits<KivWChar>::length(out) + 1));
       },
       OneOf({"0 | untouched", "0 | ReadFail,"})},
      {"GetConfigIntValue",
       [&] {
         old_file();
         // 12345 is not in the old file, so an output left alone stays distinguishable from one
         // that was written.
         number = 12345;
       },
       [&] {
         return Then([&] { return GetConfigIntValue(u"Download", u"MaxDownloadCount", &number); },
                     [&] { return std::to_string(number); });
       },
       OneOf({"0 | 12345", "0 | -65533"})},
      {"SaveConfigValue", old_file,
       [&] {
         // Only the old file is accepted: a failing save of one value must not leave a partly
         // written or temporary file.
         return Then([&] { return SaveConfigValue(u"Other", u"key", u"new value"); }, [&] { return ConfigFolder(); });
       },
       OneOf({old_state})},
      {"SaveConfigValue (new file)", [] { fs::remove(kConfig); },
       [&] { return Then([&] { return SaveConfigValue(u"New", u"key", u"v"); }, [&] { return ConfigFolder(); }); },
       OneOf({"0 | (nothing)"})},
      {"SaveConfigValue (removes a section)", old_file,
       [&] {
         return Then([&] { return SaveConfigValue(u"Other", nullptr, nullptr); }, [&] { return ConfigFolder(); });
       },
       OneOf({old_state})},
      {"SaveConfigIntValue", old_file,
       [&] {
         // A negative value is saved into an existing key. Failure, again, must leave only the old
         // file.
         return Then([&] { return SaveConfigIntValue(u"Download", u"MaxDownloadCount", -5); },
                     [&] { return ConfigFolder(); });
       },
       OneOf({old_state})},
      {"CreateKivPCDefaultIniFile", old_file,
       [&] { return Then([] { return CreateKivPCDefaultIniFile(); }, ConfigFolder); }, OneOf(after_default_failure)},
      {"SaveKivPCSeting", old_file,
       [&] { return Then([&] { return SaveKivPCSeting(&to_save); }, [&] { return ConfigFolder(); }); },
       OneOf(settings_saved)},
      {"LoadKivPCSeting",
       [&] {
         old_file();
         // 0x11 in every byte makes each field a value that LoadKivPCSeting would not produce.
         std::memset(&settings, 0x11, sizeof settings);
       },
       [&] { return Then([&] { return LoadKivPCSeting(&settings); }, [&] { return settings_shown(); }); },
       [&](const std::string& got) {
         // The expected text is rebuilt from a fresh fill, so the check passes only when a failed
         // load returned 0 and left every field as it was filled.
         std::memset(&settings, 0x11, sizeof settings);
         return got == Result(0, settings_shown());
       }},
      {"GetKivPCSetingStatictic", [] {},
       [&] {
         // The armed call must hand back the same block as the unarmed one, not a new allocation.
         const KivPCSetingStatictic* got = Armed([] { return GetKivPCSetingStatictic(); });
         return std::string(got == counters ? "the counters" : "another block");
       },
       OneOf({})},
  };
  for (const ExportCall& row : rows) CheckEveryAllocation(row);
}

// ---------------------------------------------------------------------------
// Encoded data files and the lookups in them.

std::string DataFile(const std::string& xml) {
  // The XML is padded and encoded into the data file form that OpenKivEncodeFile and
  // GetKivDriverXmlInfo are given here.
  return kiv::encoding::EncodeDataFileText(kiv::encoding::PadForDataFile(xml));
}

// The root is safetylibrary with version as its first attribute, followed by two permission
// entries, one digest entry and one level spanning 0 to 100. This gives LookUpPermission and both
// paths of LookUpRate something to find.
constexpr char kSafetyLibrary[] =
    "<?xml version=\"1.0\" encoding=\"gb2312\" ?>\n<safetylibrary version=\"1\">\n<apkpermissions>"
    "<permissions enname=\"android.permission.CAMERA\" cnname=\"camera\" scores=\"3\" suggest=\"look\"/>"
    "<permissions enname=\"android.permission.INTERNET\" cnname=\"net\" scores=\"5\" suggest=\"ok\"/>"
    "</apkpermissions>\n<apkmd5><e value=\"900150983cd24fb0d6963f7d28e17f72\" rate=\"safe\" suggest=\"go\"/></apkmd5>"
    "<safetylevel><l scoresMin=\"0\" scoresMax=\"100\" rate=\"ok\" suggest=\"fine\" starlevel=\"4\"/></safetylevel>"
    "</safetylibrary>\n";

class DocumentExports : public kiv::test::TempDirTest {
 protected:
  void TearDown() override {
    // The catalogue lies in the library's folder, outside dir_, so it is removed here before the
    // base tear-down runs.
    fs::remove(catalogue_);
    TempDirTest::TearDown();
  }
  // The driver catalogue written by the test holds vendor 18d1 and product 4ee2, the ids the
  // driver row asks for.
  const fs::path catalogue_ = kiv::test::LibraryDirectory(KIV_TEST_LIBRARY_DIR) / "UbrConfig.dat";
};

template <std::size_t N>
void SetText(KivWChar (&field)[N], const char* ascii) {
  std::size_t i = 0;
  // The copy stops at N - 1 units, so the field is always terminated. For example, N = 4 with
  // "abcdef" gives "abc".
  for (; ascii[i] != 0 && i + 1 < N; ++i) field[i] = static_cast<KivWChar>(ascii[i]);
  field[i] = 0;
}

template <std::size_t N>
std::string Field(const KivWChar (&field)[N]) {
  // After a memset with 0x5A every unit is 0x5A5A, so a first unit left unchanged reads as
  // "untouched".
  return field[0] == 0x5A5A ? std::string("untouched") : Narrow(field);
}

TEST_F(DocumentExports, FailForMemoryWithTheirFailureValues) {
  const fs::path file = dir_ / "UbrCustom.dat";
  kiv::test::WriteFile(file, DataFile(kSafetyLibrary));
  const Text path = WidePath(file);
  kiv::test::WriteFile(catalogue_, DataFile("<divurur version='1.0'><phonelist><vendor id='18d1'><product id='4ee2'>"
                                            "<debug module='true'/><identify type='productstring'/><modulelist><module>"
                                            "<win732driver>w7.inf</win732driver><xp32driver>xp.inf</xp32driver>"
                                            "</module></modulelist></product></vendor></phonelist></divurur>"));
  // This document is opened unarmed and shared by the lookup rows. It is closed after the sweep.
  KivXmlDocument* const document = OpenKivEncodeFile(path.c_str());
  ASSERT_NE(document, nullptr);
  KivXmlDocument* closing = nullptr;
  PermissionInfo permission;
  RateInfo rate;
  DriverXmlInfo driver;
  // Probing with the digest shows whether a document opened under an armed failure is complete
  // enough to rate.
  const auto rated = [](const KivXmlDocument* doc) {
    RateInfo probe{};
    SetText(probe.md5, "900150983CD24FB0D6963F7D28E17F72");
    return GetRateInfo(doc, &probe) == 1 ? "rates " + Narrow(probe.rate) : std::string("does not rate");
  };

  const std::vector<ExportCall> rows = {
      {"OpenKivEncodeFile", [] {},
       [&] {
         KivXmlDocument* opened = Armed([&] { return OpenKivEncodeFile(path.c_str()); });
         // "null" is the only accepted failure. A document that opens only in part is not
         // accepted.
         if (opened == nullptr) return std::string("null");
         const std::string found = rated(opened);
         CloseKivEncodeFile(opened);
         return found;
       },
       OneOf({"null"})},
      {"CloseKivEncodeFile", [&] { closing = OpenKivEncodeFile(path.c_str()); },
       [&] {
         Armed([&] { CloseKivEncodeFile(closing); });
         return std::string("closed");
       },
       OneOf({}), false},
      {"CloseSafetyLibrary", [&] { closing = OpenKivEncodeFile(path.c_str()); },
       [&] {
         Armed([&] { CloseSafetyLibrary(closing); });
         return std::string("closed");
       },
       OneOf({}), false},
      {"OpenSafetyLibrary", [] {}, [] { return Result(Armed([] { return OpenSafetyLibrary(); })); }, OneOf({})},
      {"GetPermissionInfo",
       [&] {
         // The fill makes scores 0x5A5A5A5A, that is 1515870810, and leaves the string fields
         // reading "untouched". The accepted failure keeps all three.
         std::memset(&permission, 0x5A, sizeof permission);
         SetText(permission.enname, "android.permission.internet");
       },
       [&] {
         const int result = Armed([&] { return GetPermissionInfo(document, &permission); });
         return Result(result, Field(permission.cnname) + " " + std::to_string(permission.scores) + " " +
                                   Field(permission.suggest));
       },
       OneOf({"0 | untouched 1515870810 untouched"})},
      {"GetRateInfo (digest)",
       [&] {
         std::memset(&rate, 0x5A, sizeof rate);
         SetText(rate.md5, "900150983CD24FB0D6963F7D28E17F72");
         // A score of 50 falls inside the library's one level. Because the digest is given, this
         // row takes the digest path.
         rate.score = 50;
       },
       [&] {
         const int result = Armed([&] { return GetRateInfo(document, &rate); });
         return Result(result, Field(rate.rate) + " " + Field(rate.suggest) + " " + std::to_string(rate.starlevel));
       },
       OneOf({"0 | untouched untouched 1515870810"})},
      {"GetRateInfo (level)",
       [&] {
         std::memset(&rate, 0x5A, sizeof rate);
         // An empty digest skips the digest search, so this row reaches the level path.
         SetText(rate.md5, "");
         rate.score = 50;
       },
       [&] {
         const int result = Armed([&] { return GetRateInfo(document, &rate); });
         return Result(result, Field(rate.rate) + " " + Field(rate.suggest) + " " + std::to_string(rate.starlevel));
       },
       OneOf({"0 | untouched untouched 1515870810"})},
      {"GetKivDriverXmlInfo",
       [&] {
         std::memset(&driver, 0x5A, sizeof driver);
         // These ids match the vendor and product in the catalogue written above.
         driver.vendorId = 0x18d1;
         driver.productId = 0x4ee2;
       },
       [&] {
         const int result = Armed([&] { return GetKivDriverXmlInfo(&driver); });
         return Result(result, std::to_string(driver.debugModule) + " " + std::to_string(driver.identifyType) + " " +
                                   Field(driver.win732driver) + " " + Field(driver.xp32driver) + " " +
                                   Field(driver.win764driver));
       },
       // Fields written before a later step failed stay written.
       [](const std::string& got) { return got.rfind("0 | ", 0) == 0; }},
  };
  for (const ExportCall& row : rows) CheckEveryAllocation(row);
  // The shared document is closed only after every row has used it.
  CloseKivEncodeFile(document);
}

// ---------------------------------------------------------------------------
// The download list and the history list.

class ListExports : public kiv::test::TempDirTest {
 protected:
  void SetUp() override {
    // The base SetUp runs first, since dir_ is used here.
    TempDirTest::SetUp();
    file_ = dir_ / "DownloadInfo.xml";
    path_ = WidePath(file_);
  }
  fs::path file_;
  Text path_;
};

// A host's lists: records it owns, which the library only reads.
struct HostLists {
  // Each record is owned through a unique_ptr, so its address stays valid as the vector grows. The
  // list holds raw pointers, which the library only reads.
  DownloadRecord& AddDownload(const char* key) {
    downloads_owned.push_back(std::make_unique<DownloadRecord>());
    DownloadRecord& r = *downloads_owned.back();
    r.FileInfo.Key = W(key);
    r.FileInfo.Url = W(std::string("http://u/") + key);
    r.FileInfo.FilePath = W(std::string("C:\\d\\") + key + ".apk");
    r.FileInfo.FileSize = 1000;
    r.ImgFilePath = W(std::string("C:\\d\\") + key + ".png");
    r.StartTime = 7;
    r.MaxDownloadSpeed = 2.5f;
    downloads.push_back(&r);
    return r;
  }
  DownloadFileInfo& AddHistory(const char* key) {
    history_owned.push_back(std::make_unique<DownloadFileInfo>());
    DownloadFileInfo& r = *history_owned.back();
    r.Key = W(key);
    r.Url = W(std::string("http://u/") + key);
    r.FilePath = W(std::string("C:\\d\\") + key + ".apk");
    // These values lie beyond the range of 32 bits and of a signed 32-bit int, so a save or load
    // that narrows them would show in the text.
    r.FileSize = 5000000000ull;
    r.DownloadedTime = 4000000000u;
    history.push_back(&r);
    return r;
  }
  std::vector<std::unique_ptr<DownloadRecord>> downloads_owned;
  std::vector<std::unique_ptr<DownloadFileInfo>> history_owned;
  DownloadRecordList downloads;
  DownloadFileInfoList history;
};

std::string Shown(const DownloadFileInfo& r) {
  return Narrow(r.Key) + " " + std::to_string(r.FileSize) + " " + Narrow(r.FilePath) + " " + Narrow(r.Url) + " " +
         Narrow(r.ImgUrl) + " " + Narrow(r.Crc32) + " " + std::to_string(r.DownloadedTime);
}

// A null list shows as "null", the only accepted result of a failed load.
std::string Shown(const DownloadRecordList* list) {
  if (list == nullptr) return "null";
  std::string text = "list:";
  for (const DownloadRecord* r : *list) {
    text += " {" + Shown(r->FileInfo) + " " + Narrow(r->ImgFilePath) + " " + std::to_string(r->StartTime) + " " +
            std::to_string(r->SustainedTime) + " " + std::to_string(r->MaxDownloadSpeed) + "}";
  }
  return text;
}

std::string Shown(const DownloadFileInfoList* list) {
  if (list == nullptr) return "null";
  std::string text = "list:";
  for (const DownloadFileInfo* r : *list) text += " {" + Shown(*r) + "}";
  return text;
}

TEST_F(ListExports, FailForMemoryAndLeaveTheOldFile) {
  // The old files: two records in each list.
  HostLists old_lists;
  old_lists.AddDownload("first");
  old_lists.AddDownload("second");
  old_lists.AddHistory("first");
  old_lists.AddHistory("second");
  // The downloads are saved alone, then the file is removed and the history saved alone.
  ASSERT_EQ(KivUtilsSaveDownloadList(&old_lists.downloads, path_.c_str()), 1);
  const std::string old_downloads = ReadAll(file_);
  fs::remove(file_);
  ASSERT_EQ(KivUtilsSaveGameHistoryList(&old_lists.history, path_.c_str()), 1);
  const std::string old_history = ReadAll(file_);
  // This save goes into the file that already holds the history, so old_both holds both lists.
  ASSERT_EQ(KivUtilsSaveDownloadList(&old_lists.downloads, path_.c_str()), 1);
  const std::string old_both = ReadAll(file_);
  // This is a truncated document that cannot be parsed.
  const std::string unparsable = "<KivInfo><DownloadList Count=\"1\"><first";

  // What the calls save and remove: a stored key and a new one.
  HostLists lists;
  // The changed speed makes the saved "second" record differ from the stored one.
  lists.AddDownload("second").MinDownloadSpeed = 1.0f;
  lists.AddDownload("third");
  lists.AddHistory("second");
  lists.AddHistory("third");

  // bytes is captured by value, because the preparation outlives this call. The folder is rebuilt
  // from nothing, with the file only when bytes is not empty.
  const auto with = [&](const std::string& bytes) {
    return [&, bytes] {
      fs::remove_all(dir_);
      fs::create_directories(dir_);
      if (!bytes.empty()) kiv::test::WriteFile(file_, bytes);
    };
  };
  // Writing the bytes alone into dir_ gives the Listing text of a folder holding just that file.
  const auto state = [&](const std::string& bytes) {
    kiv::test::WriteFile(file_, bytes);
    return Listing(dir_);
  };
  const std::string downloads_state = state(old_downloads);
  const std::string history_state = state(old_history);
  const std::string both_state = state(old_both);
  const std::string unparsable_state = state(unparsable);
  // The state texts are built first, then the file is removed, so no row starts from these
  // leftovers.
  fs::remove(file_);
  // A save or remove: what it returned, then the folder.
  const auto writes = [&](const char* name, const std::string& old, auto* function, auto* list,
                          std::vector<std::string> failures) {
    return ExportCall{name, with(old),
                      [&, function, list] {
                        return Then([&] { return function(list, path_.c_str()); }, [&] { return Listing(dir_); });
                      },
                      OneOf(std::move(failures))};
  };
  // Only "null" is accepted: a failed load must not return a partial list.
  const auto loads = [&](const char* name, auto* load, auto* release) {
    return ExportCall{name, with(old_both),
                      [&, load, release] {
                        auto* list = Armed([&] { return load(path_.c_str()); });
                        const std::string shown = Shown(list);
                        // The list is released even when it is null, as a host would do.
                        release(list);
                        return shown;
                      },
                      OneOf({"null"})};
  };
  const auto counts = [&](const char* name, auto* count) {
    return ExportCall{name, with(old_both), [&, count] { return Result(Armed([&] { return count(path_.c_str()); })); },
                      OneOf({"0"})};
  };
  // The prepare and call lambdas each hold a copy of the shared_ptr, so both reach the same slot.
  // decltype(load(nullptr)) only names the return type; it calls nothing.
  const auto releases = [&](const char* name, auto* load, auto* release) {
    auto loaded = std::make_shared<decltype(load(nullptr))>(nullptr);
    return ExportCall{name,
                      [&, load, loaded] {
                        with(old_both)();
                        *loaded = load(path_.c_str());
                      },
                      [release, loaded] {
                        Armed([&] { release(*loaded); });
                        return std::string("released");
                      },
                      OneOf({}), false};
  };
  // The unparsable file is kept as ".bad" first: that copy may be made.
  const std::string kept_as_bad =
      "DownloadInfo.xml = [" + unparsable + "]\nDownloadInfo.xml.bad = [" + unparsable + "]\n";

  // Each save or remove must leave exactly the old folder. Over the unparsable file, its ".bad"
  // copy may also be there.
  const std::vector<ExportCall> rows = {
      writes("KivUtilsSaveDownloadList", old_downloads, KivUtilsSaveDownloadList, &lists.downloads,
             {Result(0, downloads_state)}),
      writes("KivUtilsSaveDownloadList (first save)", "", KivUtilsSaveDownloadList, &lists.downloads, {Result(0, "")}),
      writes("KivUtilsSaveDownloadList (beside the other list)", old_history, KivUtilsSaveDownloadList,
             &lists.downloads, {Result(0, history_state)}),
      writes("KivUtilsSaveDownloadList (over an unparsable file)", unparsable, KivUtilsSaveDownloadList,
             &lists.downloads, {Result(0, unparsable_state), Result(0, kept_as_bad)}),
      writes("KivUtilsRemoveDownloadList", old_both, KivUtilsRemoveDownloadList, &lists.downloads,
             {Result(0, both_state)}),
      loads("KivUtilsLoadDownloadList", KivUtilsLoadDownloadList, KivUtilsReleseDownloadList),
      counts("KivUtilsGetDownloadCount", KivUtilsGetDownloadCount),
      releases("KivUtilsReleseDownloadList", KivUtilsLoadDownloadList, KivUtilsReleseDownloadList),
      writes("KivUtilsSaveGameHistoryList", old_history, KivUtilsSaveGameHistoryList, &lists.history,
             {Result(0, history_state)}),
      writes("KivUtilsSaveGameHistoryList (first save)", "", KivUtilsSaveGameHistoryList, &lists.history,
             {Result(0, "")}),
      writes("KivUtilsRemoveGameHistoryList", old_both, KivUtilsRemoveGameHistoryList, &lists.history,
             {Result(0, both_state)}),
      loads("KivUtilsLoadGameHistoryList", KivUtilsLoadGameHistoryList, KivUtilsReleseDownloadHistoryList),
      counts("KivUtilsGetHistoryCount", KivUtilsGetHistoryCount),
      releases("KivUtilsReleseDownloadHistoryList", KivUtilsLoadGameHistoryList, KivUtilsReleseDownloadHistoryList),
  };
  // Every list row goes through the same allocation-failure sweep.
  for (const ExportCall& row : rows) CheckEveryAllocation(row);
}

// ---------------------------------------------------------------------------
// Extraction.

class ArchiveExports : public kiv::test::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    dest_ = dir_ / "dest";
    archive_ = dir_ / "archive.zip";
    dest_text_ = WidePath(dest_);
    archive_text_ = WidePath(archive_);
  }

  // Each item's file as whole, absent, the old one or torn; then anything
  // else in the destination.
  std::string Items(const std::map<std::string, std::string>& items) const {
    // The parent folders of each item go into known, so they are not reported as stray. For
    // "folder/deep/one-piece.bin", both "folder/deep" and "folder" are added.
    std::string text;
    std::set<std::string> known;
    for (const auto& [name, data] : items) {
      known.insert(name);
      for (fs::path up = fs::path(name).parent_path(); !up.empty(); up = up.parent_path()) {
        known.insert(up.generic_string());
      }
      const fs::path file = dest_ / name;
      const std::string bytes = fs::exists(file) ? ReadAll(file) : std::string();
      // A file that is neither whole nor the old one shows as torn, with its size.
      text += name + (!fs::exists(file)        ? " absent"
                      : bytes == data          ? " whole"
                      : bytes == "old " + name ? " old"
                                               : " torn (" + std::to_string(bytes.size()) + " bytes)");
      text += "\n";
    }
    // Anything in the destination that is not an item or one of its folders is listed as stray.
    if (fs::exists(dest_)) {
      for (const auto& entry : fs::recursive_directory_iterator(dest_)) {
        const std::string name = entry.path().lexically_relative(dest_).generic_string();
        if (known.count(name) == 0) text += "stray " + name + "\n";
      }
    }
    return text;
  }

  // The paths are made before the window opens.
  int Unzip() { return UnZipAllFile(dest_text_.c_str(), archive_text_.c_str()); }

  fs::path dest_;
  fs::path archive_;
  Text dest_text_;
  Text archive_text_;
};

// A result of 0 with each item absent, whole or (when it stood there before)
// the old file, and nothing else in the destination.
bool ExtractionFailedCleanly(const std::string& got, bool old_files) {
  // The text must begin with a result of 0. Scanning starts after the four characters "0 | ".
  if (got.rfind("0 | ", 0) != 0) return false;
  std::size_t at = 4;
  while (at < got.size()) {
    const std::size_t end = got.find('\n', at);
    const std::string line = got.substr(at, end - at);
    // The length guard keeps the suffix arithmetic within the line. Any torn or stray line, or "
    // old" when no old files were placed, fails the check.
    const bool fine =
        line.size() > 6 && (line.substr(line.size() - 6) == " whole" || line.substr(line.size() - 7) == " absent" ||
                            (old_files && line.substr(line.size() - 4) == " old"));
    if (!fine) return false;
    at = end + 1;
  }
  return true;
}

TEST_F(ArchiveExports, FailsForMemoryLeavingEachItemAbsentOrWhole) {
  // The 1 MiB item gives the extraction a large entry beside the small ones.
  const std::string one_piece = kiv::test::PatternBytes(1 << 20);
  std::vector<ZipEntry> entries = {
      ZipEntry("folder/", "", 0),
      ZipEntry("folder/small.txt", "small stored item", 0),
      ZipEntry("folder/deep/one-piece.bin", one_piece),
      ZipEntry("notes.txt", std::string(5000, 'n')),
  };
  kiv::test::WriteFile(archive_, kiv::test::BuildZip(entries));
  // The folder entry has no item, so Items checks only the three files.
  const std::map<std::string, std::string> items = {{"folder/small.txt", "small stored item"},
                                                    {"folder/deep/one-piece.bin", one_piece},
                                                    {"notes.txt", std::string(5000, 'n')}};
  const auto extract = [&] { return Then([&] { return Unzip(); }, [&] { return Items(items); }); };

  const std::vector<ExportCall> rows = {
      {"UnZipAllFile (into an empty folder)", [&] { fs::remove_all(dest_); }, extract,
       [](const std::string& got) { return ExtractionFailedCleanly(got, false); }},
      {"UnZipAllFile (over existing files)",
       [&] {
         fs::remove_all(dest_);
         for (const auto& [name, data] : items) {
           fs::create_directories((dest_ / name).parent_path());
           // The old contents "old <name>" are exactly what Items recognizes as " old".
           kiv::test::WriteFile(dest_ / name, "old " + name);
         }
       },
       extract, [](const std::string& got) { return ExtractionFailedCleanly(got, true); }},
  };
  for (const ExportCall& row : rows) CheckEveryAllocation(row);
}

// `data` as a deflate stream of stored blocks: an entry whose compressed
// size is its size, so that inflating it in one piece asks for two blocks
// of nearly that size.
std::string StoredBlocksDeflate(const std::string& data) {
  z_stream stream{};
  // Level 0 with negative window bits makes a raw deflate stream of stored blocks, with no
  // compression.
  EXPECT_EQ(deflateInit2(&stream, 0, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
  // The buffer is sized by deflateBound, so a single Z_FINISH call can finish the stream. It is
  // cut to total_out afterwards.
  std::string out(deflateBound(&stream, static_cast<uLong>(data.size())), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

// The largest item inflated in one piece asks for its two blocks (about 128
// MiB together), which a 32-bit process may not have: each large block
// refused in turn, the item streams instead and still comes out whole.
TEST_F(ArchiveExports, AnItemWhoseLargeBlocksAreRefusedStreamsWhole) {
  // kSize = 67108864 - 65536 = 67043328 bytes. The 64 KiB margin leaves room for the stored
  // blocks' headers, which the assert below checks.
  constexpr std::size_t kSize = (64 << 20) - (64 << 10);  // within the one-piece limit once stored in blocks
  std::string data(kSize, '\0');
  // The fixed seed gives the same random bytes on every run. kSize is a multiple of 8, so the
  // words fill all of it.
  std::mt19937_64 random(21);
  for (std::size_t i = 0; i + 8 <= data.size(); i += 8) {
    const std::uint64_t word = random();
    std::memcpy(&data[i], &word, 8);
  }
  ZipEntry entry("large.bin", data);
  // The zip entry carries these stored blocks as its compressed data, instead of compressing the
  // data itself.
  entry.stored_bytes = StoredBlocksDeflate(data);
  ASSERT_LE(entry.stored_bytes->size(), std::size_t{64} << 20);
  kiv::test::WriteFile(archive_, kiv::test::BuildZip({entry}));
  const std::map<std::string, std::string> items = {{"large.bin", data}};

  const ExportCall row = {"UnZipAllFile (blocks of 64 MiB)", [&] { fs::remove_all(dest_); },
                          [&] { return Then([&] { return Unzip(); }, [&] { return Items(items); }); }, OneOf({})};
  // Only the blocks of a megabyte or more count.
  const kiv::test::AllocationTally tally = CheckEveryAllocation(row, 1 << 20);
  EXPECT_EQ(tally.points, 2u) << "the compressed data's block and the data's";
  // Every refused large block must be recovered from, with the item still coming out whole.
  EXPECT_EQ(tally.recovered, tally.points);
}

// Last in this program: a new export gets its row. Only when every test
// above has run.
TEST(EveryExport, HasARowAbove) {
  // Only a run whose filter is exactly "-FirstCalls.*", which leaves out nothing but the
  // FirstCalls program's test, has gone through every row above.
  if (::testing::GTEST_FLAG(filter) != "-FirstCalls.*") GTEST_SKIP() << "not the whole table";
  std::ifstream def(KIV_TEST_DEF_FILE);
  std::vector<std::string> exported;
  for (std::string line; std::getline(def, line);) {
    // "  Name" or "  Alias = Name": the names a host calls.
    if (line.size() > 2 && line[0] == ' ' && line[1] == ' ') exported.push_back(line.substr(2, line.find(' ', 2) - 2));
  }
  std::sort(exported.begin(), exported.end());
  // The count pins the size of the table. The names checked by the rows must equal the sorted
  // exported names.
  ASSERT_EQ(exported.size(), 40u);
  EXPECT_EQ(kiv::test::CheckedExports(), exported);
}

// ---------------------------------------------------------------------------
// First calls in a process, which do one-time work: this test runs in a
// program of its own (tests/CMakeLists.txt), before anything has called the
// library.

TEST(FirstCalls, FailForMemoryAndTheNextCallDoesTheWork) {
  KivWChar out[64];
  unsigned char cipher[64];
  const KivInstallerUiRecord record{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  const auto old_config = [] { kiv::test::WriteFile(kConfig, kOldConfig); };
  const std::vector<ExportCall> rows = {
      {"GetConfigStringValue", old_config,
       [&] {
         const int result = Armed([&] { return GetConfigStringValue(u"Download", u"SavePath", out, 64); });
         // The text is read only when the call succeeded.
         return Result(result, result == 1 ? Narrow(out) : "");
       },
       OneOf({"0"})},
      {"SaveConfigValue", old_config,
       [&] { return Then([] { return SaveConfigValue(u"Other", u"key", u"new"); }, ConfigFolder); },
       OneOf({"0 | " +
              [&] {
                old_config();
                return ConfigFolder();
              }()})},
      {"GetKivPCSetingStatictic", [] {},
       [] {
         const KivPCSetingStatictic* counters = Armed([] { return GetKivPCSetingStatictic(); });
         // The block of counters of a library with a configuration file
         // counts the defaults made.
         const int before = counters->DefaultIniCreateCount;
         CreateKivPCDefaultIniFile();
         return std::string(counters->DefaultIniCreateCount == before + 1 ? "counting" : "the zero block");
       },
       OneOf({"the zero block"})},
      {"KivEncrypt", [&] { std::memset(cipher, 0, sizeof cipher); },
       [&] {
         // The buffer is zeroed first, so bytes 0 and 15 staying 0 show that nothing was written.
         const std::uint32_t length = Armed([&] { return KivEncrypt(u"first", 5, cipher); });
         return Result(length, std::to_string(cipher[0]) + "," + std::to_string(cipher[15]));
       },
       OneOf({"0 | 0,0"})},
      {"BuildKivInstallerUiRecordInfo", [] {},
       [&] {
         char* info = nullptr;
         const int length = Armed([&] { return BuildKivInstallerUiRecordInfo(&record, u"host", &info); });
         const std::string text = info != nullptr ? info : "none";
         // A null info is released as well; delete[] of a null pointer does nothing.
         ReleaseKivInstallerUiRecordInfo(info);
         return Result(length, text);
       },
       OneOf({"0 | none"})},
  };
  for (const ExportCall& row : rows) kiv::test::CheckEveryAllocationOfAFirstCall(row);
  // The configuration file written by these rows and by CreateKivPCDefaultIniFile is removed.
  fs::remove(kConfig);
}

}  // namespace
