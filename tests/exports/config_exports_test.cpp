// The configuration exports, called through the built library as a host
// calls them. This program lies in a folder of its own, apart from the
// library: the configuration file belongs beside the program.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "KivUtils.h"
#include "support/test_files.h"

namespace {

namespace fs = std::filesystem;

using kiv::test::Narrow;
using kiv::test::WString;

// Both directories come from build macros. The library is expected to keep its file in kHostDir,
// and a later test compares canonical forms because the two may be spelled differently.
const fs::path kHostDir = KIV_TEST_HOST_DIR;
const fs::path kLibraryDir = KIV_TEST_LIBRARY_DIR;

// Widens byte by byte, one wide unit per char, so it only gives the intended text for 7-bit ASCII
// input.
WString W(const char* ascii) { return WString(ascii, ascii + std::strlen(ascii)); }

// Deletes KivConfig.ini beside the host before and after each test, so every case starts without a
// file; the error_code makes a missing file a no-op rather than a throw.
class ConfigExports : public ::testing::Test {
 protected:
  void SetUp() override { Remove(); }
  void TearDown() override { Remove(); }
  static void Remove() {
    std::error_code ignored;
    fs::remove(kHostDir / "KivConfig.ini", ignored);
  }
  // Read in binary so the CRLF line endings the library writes are compared exactly as stored.
  static std::string Content() {
    std::ifstream in(kHostDir / "KivConfig.ini", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Seeds the file with exact text that the library then has to parse.
  static void Write(std::string_view text) { kiv::test::WriteFile(kHostDir / "KivConfig.ini", text); }
};

// First in this program: the path is built by whichever of several threads
// comes first, and every caller gets the one built.
TEST(ConfigFirstUse, ConcurrentFirstCallsShareOnePath) {
  // One slot per thread; each thread stores the pointer from its own first call, and all slots are
  // then compared with slot 0.
  std::vector<const KivPCSetingStatictic*> seen(8);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < seen.size(); ++i) {
    threads.emplace_back([&seen, i] { seen[i] = GetKivPCSetingStatictic(); });
  }
  for (auto& thread : threads) thread.join();
  for (const auto* counters : seen) EXPECT_EQ(counters, seen[0]);
  // Not the zero block: the path was built.
  const int created = seen[0]->DefaultIniCreateCount;
  // A working default-file creation has to raise DefaultIniCreateCount by exactly one, which shows
  // that the shared block holds live counters.
  ASSERT_EQ(CreateKivPCDefaultIniFile(), 1);
  EXPECT_EQ(GetKivPCSetingStatictic()->DefaultIniCreateCount, created + 1);
  // This is a plain TEST without the fixture's TearDown, so it deletes the file it made itself.
  fs::remove(kHostDir / "KivConfig.ini");
}

TEST_F(ConfigExports, TheFileLiesBesideTheProgramNotBesideTheLibrary) {
  // The check means nothing if host and library share a folder, so the test stops here in that
  // case.
  ASSERT_NE(fs::canonical(kHostDir), fs::canonical(kLibraryDir));
  ASSERT_EQ(SaveConfigValue(KIV_WTEXT("Main"), KIV_WTEXT("Name"), KIV_WTEXT("value")), 1);
  // A new file holds just the section header and the key line, each ended by CRLF.
  EXPECT_EQ(Content(), "[Main]\r\nName=value\r\n");
  EXPECT_FALSE(fs::exists(kLibraryDir / "KivConfig.ini"));
}

TEST_F(ConfigExports, StringValues) {
  // Name has spaces around '=' and a quoted value, Word holds the marker text in lower case,
  // Marker holds exactly "ReadFail", and Empty has no value.
  Write("[Main]\r\nName = \"quoted\"\r\nWord=readfail\r\nMarker=ReadFail\r\nEmpty=\r\n");
  struct StringCase {
    const char* section;
    const char* key;
    int size;
    int result;
    const char* text;
  };
  // Section and key match regardless of case, and quotes are stripped. A stored "ReadFail" gives 0
  // like a missing key, while "readfail" gives 1. Size 4 keeps 3 units plus the terminator
  // ("quoted" becomes "quo", "ReadFail" becomes "Rea"), and size 1 keeps only the terminator.
  const StringCase cases[] = {
      {"main", "NAME", 64, 1, "quoted"},
      {"Main", "Word", 64, 1, "readfail"},
      {"Main", "Marker", 64, 0, "ReadFail"},
      {"Main", "Empty", 64, 1, ""},
      {"Main", "Missing", 64, 0, "ReadFail"},
      {"Other", "Name", 64, 0, "ReadFail"},
      // Cut to the size, and a missing value stays missing in a small buffer.
      {"Main", "Name", 4, 1, "quo"},
      {"Main", "Missing", 4, 0, "Rea"},
      {"Main", "Missing", 1, 0, ""},
  };
  for (const auto& c : cases) {
    // 65 units is one more than the largest size, so output[size] is always in bounds for the
    // check below.
    KivWChar output[65];
    std::fill(std::begin(output), std::end(output), KivWChar('#'));
    EXPECT_EQ(GetConfigStringValue(W(c.section).c_str(), W(c.key).c_str(), output, c.size), c.result)
        << c.section << "/" << c.key << " in " << c.size;
    EXPECT_EQ(Narrow(output), c.text) << c.section << "/" << c.key << " in " << c.size;
    // Up to size units, the terminator included, may be written; the unit at index size must keep
    // its '#'.
    EXPECT_EQ(output[c.size], KivWChar('#')) << "written past the size";
  }
}

// With no file, the result is 0 with the fallback text, and reading must not create the file.
TEST_F(ConfigExports, StringValuesWithoutAFile) {
  KivWChar output[16];
  EXPECT_EQ(GetConfigStringValue(KIV_WTEXT("Main"), KIV_WTEXT("Name"), output, 16), 0);
  EXPECT_EQ(Narrow(output), "ReadFail");
  EXPECT_FALSE(fs::exists(kHostDir / "KivConfig.ini"));
}

TEST_F(ConfigExports, IntegerValues) {
  // Seeds a negative number, a quoted value with a leading space, digits followed by letters, the
  // marker value itself, text with no digits, and an empty value.
  Write("[Main]\r\nNeg=-5\r\nSpace=\" 7\"\r\nMixed=12abc\r\nMarker=-65533\r\nText=abc\r\nEmpty=\r\n");
  struct IntCase {
    const char* key;
    int result;
    int32_t value;
  };
  // Parsing keeps the leading integer after spaces: " 7" gives 7, "12abc" gives 12, and "abc"
  // gives 0 with result 1. A stored -65533, an empty value and a missing key all give result 0
  // with -65533.
  const IntCase cases[] = {
      {"Neg", 1, -5},        {"Space", 1, 7},      {"Mixed", 1, 12},       {"Text", 1, 0},
      {"Marker", 0, -65533}, {"Empty", 0, -65533}, {"Missing", 0, -65533},
  };
  for (const auto& c : cases) {
    // 99 is a sentinel showing that the output is overwritten on failure as well.
    int32_t value = 99;
    EXPECT_EQ(GetConfigIntValue(KIV_WTEXT("Main"), W(c.key).c_str(), &value), c.result) << c.key;
    EXPECT_EQ(value, c.value) << c.key;
  }
}

TEST_F(ConfigExports, SavesAndRemoves) {
  EXPECT_EQ(SaveConfigIntValue(KIV_WTEXT("Main"), KIV_WTEXT("N"), -5), 1);
  EXPECT_EQ(SaveConfigValue(KIV_WTEXT("Main"), KIV_WTEXT("S"), KIV_WTEXT("ReadFail")), 1);
  EXPECT_EQ(SaveConfigIntValue(KIV_WTEXT("Other"), KIV_WTEXT("M"), -65533), 1);
  // Keys are appended in call order within their section, and a new section goes at the end;
  // "ReadFail" and -65533 are stored verbatim.
  EXPECT_EQ(Content(), "[Main]\r\nN=-5\r\nS=ReadFail\r\n[Other]\r\nM=-65533\r\n");
  int32_t value = 0;
  EXPECT_EQ(GetConfigIntValue(KIV_WTEXT("Main"), KIV_WTEXT("N"), &value), 1);
  EXPECT_EQ(value, -5);

  // A null value deletes the key, found here by a lower-case spelling of both names.
  EXPECT_EQ(SaveConfigValue(KIV_WTEXT("main"), KIV_WTEXT("n"), nullptr), 1);
  EXPECT_EQ(Content(), "[Main]\r\nS=ReadFail\r\n[Other]\r\nM=-65533\r\n");
  // A null key and a null value delete the whole section with its keys.
  EXPECT_EQ(SaveConfigValue(KIV_WTEXT("MAIN"), nullptr, nullptr), 1);
  EXPECT_EQ(Content(), "[Other]\r\nM=-65533\r\n");
}

#if !defined(_WIN32)
// A configuration kept elsewhere and linked beside the program stays so, and
// a file the host made private stays private.
TEST_F(ConfigExports, AWriteKeepsTheLinkAndThePermissions) {
  const fs::path elsewhere = kHostDir / "kept" / "host.ini";
  fs::create_directories(elsewhere.parent_path());
  kiv::test::WriteFile(elsewhere, "[Main]\r\nName=value\r\n");
  fs::permissions(elsewhere, fs::perms::owner_read | fs::perms::owner_write);
  // KivConfig.ini becomes a relative link into kept, whose target has owner-only permissions.
  fs::create_symlink(fs::path("kept") / "host.ini", kHostDir / "KivConfig.ini");

  EXPECT_EQ(SaveConfigIntValue(KIV_WTEXT("Main"), KIV_WTEXT("N"), 7), 1);
  EXPECT_EQ(SaveConfigValue(KIV_WTEXT("Main"), KIV_WTEXT("Name"), nullptr), 1);
  // The name must still be a link after both writes, so the library writes through it instead of
  // replacing it with a plain file.
  EXPECT_TRUE(fs::is_symlink(kHostDir / "KivConfig.ini"));
  EXPECT_EQ(Content(), "[Main]\r\nN=7\r\n");
  EXPECT_EQ(fs::status(elsewhere).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  // Exactly one entry remains in kept, so the writes leave no extra file beside the target.
  EXPECT_EQ(std::distance(fs::directory_iterator(elsewhere.parent_path()), {}), 1);
  // remove_all is needed because the fixture's Remove deletes only the link.
  fs::remove_all(elsewhere.parent_path());
}
#endif

TEST_F(ConfigExports, BadArgumentsFailWithoutWriting) {
  Write("[Main]\r\nName=value\r\n");
  KivWChar output[4] = {'#', '#', '#', '#'};
  EXPECT_EQ(GetConfigStringValue(KIV_WTEXT("Main"), KIV_WTEXT("Name"), nullptr, 4), 0);
  EXPECT_EQ(GetConfigStringValue(KIV_WTEXT("Main"), KIV_WTEXT("Name"), output, 0), 0);
  EXPECT_EQ(GetConfigStringValue(KIV_WTEXT("Main"), KIV_WTEXT("Name"), output, -1), 0);
  // The calls with size 0 and -1 must not touch output[0].
  EXPECT_EQ(output[0], KivWChar('#'));
  EXPECT_EQ(GetConfigStringValue(KIV_WTEXT("Main"), KIV_WTEXT(""), output, 4), 0);
  EXPECT_EQ(GetConfigIntValue(KIV_WTEXT("Main"), KIV_WTEXT("Name"), nullptr), 0);
  EXPECT_EQ(SaveConfigValue(nullptr, KIV_WTEXT("Name"), KIV_WTEXT("x")), 0);
  EXPECT_EQ(SaveConfigIntValue(nullptr, KIV_WTEXT("Name"), 1), 0);
  // None of the failed saves may change the file.
  EXPECT_EQ(Content(), "[Main]\r\nName=value\r\n");
  // Null section and key list the names.
  KivWChar names[16];
  // A null section returns the section names and ignores the key; only the first name is compared
  // here.
  EXPECT_EQ(GetConfigStringValue(nullptr, KIV_WTEXT("Name"), names, 16), 1);
  EXPECT_EQ(Narrow(names), "Main");
  EXPECT_EQ(GetConfigStringValue(KIV_WTEXT("Main"), nullptr, names, 16), 1);
  EXPECT_EQ(Narrow(names), "Name");
  // Listing the keys of a missing section fails and leaves the fallback text.
  EXPECT_EQ(GetConfigStringValue(KIV_WTEXT("Other"), nullptr, names, 16), 0);
  EXPECT_EQ(Narrow(names), "ReadFail");
  // The first call's result is not checked; the later calls check that a null settings pointer
  // gives 0 for both save and load.
  LoadKivPCSeting(nullptr);
  EXPECT_EQ(SaveKivPCSeting(nullptr), 0);
  EXPECT_EQ(LoadKivPCSeting(nullptr), 0);
}

// Expected values after loading the default file. Value-initialisation zeroes SavePath, so the
// copy below stays terminated without copying one.
KivPCSeting Defaults() {
  KivPCSeting settings{};
  settings.ExitOption = 1;
  settings.DownloadTaskAutoLevel = 1;
  const WString path = W("c:/KivDownload");
  std::copy(path.begin(), path.end(), settings.SavePath);
  settings.MaxDownloadCount = 5;
  settings.DownloadCompleteAudio = 1;
  settings.InstallTaskAutoLevel = 1;
  settings.InstallSavePath = 1;
  settings.UpdataAutoLevel = 1;
  return settings;
}

// Every field, SavePath up to its terminator.
void ExpectSameSettings(const KivPCSeting& actual, const KivPCSeting& expected) {
  EXPECT_EQ(actual.ExitOption, expected.ExitOption);
  EXPECT_EQ(actual.DownloadTaskAutoLevel, expected.DownloadTaskAutoLevel);
  // SavePath is compared only up to its terminator, since the units after it may differ.
  EXPECT_EQ(Narrow(actual.SavePath), Narrow(expected.SavePath));
  EXPECT_EQ(actual.MaxDownloadCount, expected.MaxDownloadCount);
  EXPECT_EQ(actual.DownloadCompleteAudio, expected.DownloadCompleteAudio);
  EXPECT_EQ(actual.InstallTaskAutoLevel, expected.InstallTaskAutoLevel);
  EXPECT_EQ(actual.InstallSavePath, expected.InstallSavePath);
  EXPECT_EQ(actual.UpdataAutoLevel, expected.UpdataAutoLevel);
}

TEST_F(ConfigExports, DefaultFileReplacesWhatTheHostWrote) {
  ASSERT_EQ(SaveConfigValue(KIV_WTEXT("HostOwn"), KIV_WTEXT("Key"), KIV_WTEXT("value")), 1);
  const KivPCSetingStatictic* counters = GetKivPCSetingStatictic();
  const int created = counters->DefaultIniCreateCount;
  // Creating the default file rewrites the whole file, so the section the host saved first is gone
  // afterwards.
  EXPECT_EQ(CreateKivPCDefaultIniFile(), 1);
  EXPECT_EQ(counters->DefaultIniCreateCount, created + 1);
  KivWChar output[32];
  EXPECT_EQ(GetConfigStringValue(KIV_WTEXT("HostOwn"), KIV_WTEXT("Key"), output, 32), 0);
  EXPECT_EQ(GetConfigStringValue(KIV_WTEXT("Download"), KIV_WTEXT("DownloadInfo"), output, 32), 1);
  EXPECT_EQ(Narrow(output), "DownloadInfo.xml");
  EXPECT_EQ(GetConfigStringValue(KIV_WTEXT("Download"), KIV_WTEXT("DownloadedSound"), output, 32), 1);
  EXPECT_EQ(Narrow(output), "/appicon/download-complete.wav");

  KivPCSeting loaded;
  // Filling with 0x55 ensures every compared field was really written by the load.
  std::memset(&loaded, 0x55, sizeof loaded);
  EXPECT_EQ(LoadKivPCSeting(&loaded), 1);
  ExpectSameSettings(loaded, Defaults());
}

TEST_F(ConfigExports, LoadWithoutAFile) {
  KivPCSeting loaded = Defaults();
  // Without a file the load returns -65533 and overwrites every integer field with it and SavePath
  // with "ReadFail", replacing the Defaults values.
  EXPECT_EQ(LoadKivPCSeting(&loaded), -65533);
  for (int32_t field :
       {loaded.ExitOption, loaded.DownloadTaskAutoLevel, loaded.MaxDownloadCount, loaded.DownloadCompleteAudio,
        loaded.InstallTaskAutoLevel, loaded.InstallSavePath, loaded.UpdataAutoLevel}) {
    EXPECT_EQ(field, -65533);
  }
  EXPECT_EQ(Narrow(loaded.SavePath), "ReadFail");
}

TEST_F(ConfigExports, CountersRiseOnlyForRealChanges) {
  const KivPCSetingStatictic* counters = GetKivPCSetingStatictic();
  // Every call returns the same block, so counters can be read again after each save.
  EXPECT_EQ(GetKivPCSetingStatictic(), counters);
  ASSERT_EQ(CreateKivPCDefaultIniFile(), 1);
  KivPCSeting settings = Defaults();

  // A snapshot compared with memcmp checks every counter at once, not only the ones named.
  const KivPCSetingStatictic before_same = *counters;
  // Saving values equal to the stored ones must change no counter.
  EXPECT_EQ(SaveKivPCSeting(&settings), 1);
  EXPECT_EQ(std::memcmp(counters, &before_same, sizeof before_same), 0) << "an unchanged save counted";

  // Changing only DownloadTaskAutoLevel from 1 to 2 raises only DownloadAutoLevel2Count.
  settings.DownloadTaskAutoLevel = 2;
  KivPCSetingStatictic expected = *counters;
  ++expected.DownloadAutoLevel2Count;
  EXPECT_EQ(SaveKivPCSeting(&settings), 1);
  EXPECT_EQ(std::memcmp(counters, &expected, sizeof expected), 0);

  // Level 0 has no counter of its own: it counts as another level.
  settings.DownloadTaskAutoLevel = 0;
  // Two changed fields in one save raise two counters, one for each change.
  settings.DownloadCompleteAudio = 0;
  ++expected.DownloadAutoLevelOtherCount;
  ++expected.CompleteAudioOffCount;
  EXPECT_EQ(SaveKivPCSeting(&settings), 1);
  EXPECT_EQ(std::memcmp(counters, &expected, sizeof expected), 0);
  // Counter 7 is the audio's "off", 8 its "on".
  EXPECT_EQ((&counters->ExitOptionOnCount)[7], expected.CompleteAudioOffCount);

  KivPCSeting loaded{};
  // A load after the saves returns the last saved values.
  EXPECT_EQ(LoadKivPCSeting(&loaded), 1);
  ExpectSameSettings(loaded, settings);
}

}  // namespace
