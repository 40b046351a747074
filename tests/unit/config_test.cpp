// The configuration path, single values and the settings record, on a
// configuration file of each test's own.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "config/config_file.h"
#include "config/settings.h"
#include "support/test_files.h"

namespace kiv::config {
namespace {

namespace fs = std::filesystem;

// Widens each byte to one wide unit, so only plain ASCII keeps its meaning; an empty string gives
// an empty WString.
test::WString W(const char* ascii) { return test::WString(ascii, ascii + std::char_traits<char>::length(ascii)); }

// The executable path is cut at its last '/' or '\\', and a backslash and KivConfig.ini are
// appended, so "C:/Apps/Host/host.exe" keeps "C:/Apps/Host" and the result mixes both separators.
TEST(ConfigPath, TheExecutablesDirectoryAndTheFileName) {
  struct PathCase {
    const char* executable;
    const char* path;
  };
  // An empty executable path gives an empty configuration path, not a bare "\\KivConfig.ini".
  const PathCase cases[] = {
      {"C:\\Apps\\Host\\host.exe", "C:\\Apps\\Host\\KivConfig.ini"},
      {"C:/Apps/Host/host.exe", "C:/Apps/Host\\KivConfig.ini"},
      {"C:\\Apps/Host\\host.exe", "C:\\Apps/Host\\KivConfig.ini"},
      {"C:\\host.exe", "C:\\KivConfig.ini"},
      {"/opt/host/bin/host", "/opt/host/bin\\KivConfig.ini"},
      // The root's own files: the separator at the start counts too.
      {"/host", "\\KivConfig.ini"},
      {"\\\\server\\share\\host.exe", "\\\\server\\share\\KivConfig.ini"},
      // A name without a separator is kept whole.
      {"host.exe", "host.exe\\KivConfig.ini"},
      {"", ""},
  };
  // The executable path is streamed with a failure so the failing row is named.
  for (const auto& c : cases) {
    EXPECT_EQ(test::Narrow(ConfigPathFor(W(c.executable)).data()), c.path) << c.executable;
  }
}

TEST(ConfigPath, APathThatWouldNotFitIsEmptyNotCut) {
  // The source file must be cut after the run of 'd' units, so that run plus this suffix comes to
  // exactly kConfigPathUnits - 1 units.
  const std::size_t suffix = std::strlen("\\KivConfig.ini");
  // 259 units and the terminator fit; one more does not.
  const test::WString fits = test::WString(kConfigPathUnits - 1 - suffix, WChar('d')) + W("\\host.exe");
  const ConfigPath path = ConfigPathFor(fits);
  EXPECT_EQ(WideLength(path.data()), kConfigPathUnits - 1);
  // One more leading unit makes the result one unit too long, and ConfigPathFor then returns a
  // path whose first unit is zero.
  const test::WString longer = WChar('d') + fits;
  EXPECT_EQ(ConfigPathFor(longer)[0], 0);
}

// The path is worked out once: a second call must return the very same pointer, and the test
// binary is expected to run from a directory path that contains "bin".
TEST(ConfigPath, CachedBesideThisProgram) {
  const WChar* path = ConfigFilePath();
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(ConfigFilePath(), path);
  const std::string text = test::Narrow(path);
  EXPECT_NE(text.find("KivConfig.ini"), std::string::npos) << text;
  EXPECT_NE(text.find("bin"), std::string::npos) << text;
}

// Each test gets its own temporary directory from TempDirTest, and path_ keeps the wide file path
// alive so the pointer from path() stays valid for the whole test.
class ConfigFileTest : public test::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    path_ = test::WidePath(dir_ / "KivConfig.ini");
  }
  const WChar* path() const { return path_.c_str(); }
  void Write(std::string_view text) { test::WriteFile(dir_ / "KivConfig.ini", text); }
  std::string Content() {
    // The file is read in binary mode so that the "\r\n" line ends the code writes stay visible to
    // the comparisons.
    std::ifstream in(dir_ / "KivConfig.ini", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  test::WString path_;
};

// The found flag does not follow from the output alone: "short" and "missing" in 4 units both give
// "Rea", but only "short" is found. A stored value equal to "ReadFail" counts as missing, while
// "readfail" is found, so the match is case-sensitive. Output is cut to size - 1 units plus the
// terminator.
TEST_F(ConfigFileTest, AMissingValueReadsAsMissingWhateverTheBufferSize) {
  Write("[A]\r\nshort=Rea\r\nword=readfail\r\nmarker=ReadFail\r\n");
  struct ReadCase {
    const char* key;
    std::size_t size;
    bool found;
    const char* text;
  };
  const ReadCase cases[] = {
      {"missing", 64, false, "ReadFail"}, {"missing", 9, false, "ReadFail"}, {"missing", 4, false, "Rea"},
      {"missing", 1, false, ""},          {"short", 4, true, "Rea"},         {"short", 3, true, "Re"},
      {"word", 64, true, "readfail"},     {"marker", 64, false, "ReadFail"}, {"marker", 5, false, "Read"},
  };
  for (const auto& c : cases) {
    // One unit more than the largest size passed, so no case can write past the array.
    WChar output[65];
    EXPECT_EQ(ReadConfigString(path(), W("A").c_str(), W(c.key).c_str(), output, c.size), c.found)
        << c.key << " in " << c.size;
    EXPECT_EQ(test::Narrow(output), c.text) << c.key << " in " << c.size;
  }
}

TEST_F(ConfigFileTest, IntegersAsDecimalText) {
  // INT_MIN is spelled -2147483647 - 1 because 2147483648 does not fit in an int literal; every
  // write replaces the key, so the file holds one line each time.
  for (int value : {-5, 0, 7, 2147483647, -2147483647 - 1}) {
    ASSERT_TRUE(WriteConfigInt(path(), W("A").c_str(), W("n").c_str(), value));
    EXPECT_EQ(ReadConfigInt(path(), W("A").c_str(), W("n").c_str()), value);
    EXPECT_EQ(Content(), "[A]\r\nn=" + std::to_string(value) + "\r\n");
  }
  // A key absent from an existing section reads as kMissingInt.
  EXPECT_EQ(ReadConfigInt(path(), W("A").c_str(), W("other").c_str()), kMissingInt);
}

// The record is zero-initialised, so the copied path, which gets no terminator of its own, ends at
// the first zeroed unit. The path must be shorter than SavePath.
KivPCSeting Settings(int exit_option, int level, const char* save_path, int max_count, int audio, int install,
                     int install_path, int updata) {
  KivPCSeting settings{};
  settings.ExitOption = exit_option;
  settings.DownloadTaskAutoLevel = level;
  const test::WString wide = W(save_path);
  std::copy(wide.begin(), wide.end(), settings.SavePath);
  settings.MaxDownloadCount = max_count;
  settings.DownloadCompleteAudio = audio;
  settings.InstallTaskAutoLevel = install;
  settings.InstallSavePath = install_path;
  settings.UpdataAutoLevel = updata;
  return settings;
}

// Reads the statistic record as consecutive int32_t counters, starting at ExitOptionOnCount.
const int32_t* Counters(const KivPCSetingStatictic& counters) { return &counters.ExitOptionOnCount; }

// A nonzero value counts as "on" (audio 3, updata -1), and 0 counts as "off". Download level 2 has
// its own counter, while levels 0 and 3 share counter 4. A level that does not change counts
// nothing, and the save path is compared with case, so "C:" against "c:" counts.
TEST(SettingsCounters, EachChangeRaisesItsCounter) {
  const KivPCSeting base = Settings(1, 1, "c:/KivDownload", 5, 1, 1, 1, 1);
  struct CounterCase {
    const char* name;
    KivPCSeting after;
    int counter;  // -1: none
  };
  const CounterCase cases[] = {
      {"nothing changed", base, -1},
      {"exit option on", Settings(2, 1, "c:/KivDownload", 5, 1, 1, 1, 1), 0},
      {"exit option off", Settings(0, 1, "c:/KivDownload", 5, 1, 1, 1, 1), 1},
      {"download level 1", Settings(1, 1, "c:/KivDownload", 5, 1, 1, 1, 1), -1},
      {"download level 2", Settings(1, 2, "c:/KivDownload", 5, 1, 1, 1, 1), 3},
      {"download level 0", Settings(1, 0, "c:/KivDownload", 5, 1, 1, 1, 1), 4},
      {"download level 3", Settings(1, 3, "c:/KivDownload", 5, 1, 1, 1, 1), 4},
      {"save path case", Settings(1, 1, "C:/KivDownload", 5, 1, 1, 1, 1), 5},
      {"max downloads", Settings(1, 1, "c:/KivDownload", 6, 1, 1, 1, 1), 6},
      {"audio off", Settings(1, 1, "c:/KivDownload", 5, 0, 1, 1, 1), 7},
      {"audio on", Settings(1, 1, "c:/KivDownload", 5, 3, 1, 1, 1), 8},
      {"install level on", Settings(1, 1, "c:/KivDownload", 5, 1, 2, 1, 1), 9},
      {"install level off", Settings(1, 1, "c:/KivDownload", 5, 1, 0, 1, 1), 10},
      {"install path on", Settings(1, 1, "c:/KivDownload", 5, 1, 1, 2, 1), 11},
      {"install path off", Settings(1, 1, "c:/KivDownload", 5, 1, 1, 0, 1), 12},
      {"updata on", Settings(1, 1, "c:/KivDownload", 5, 1, 1, 1, -1), 13},
      {"updata off", Settings(1, 1, "c:/KivDownload", 5, 1, 1, 1, 0), 14},
  };
  for (const auto& c : cases) {
    // A fresh record for each case, so exactly one counter, or none, may read 1.
    KivPCSetingStatictic counters{};
    CountChanges(base, c.after, counters);
    for (int i = 0; i < 16; ++i)
      EXPECT_EQ(Counters(counters)[i], i == c.counter ? 1 : 0) << c.name << ", counter " << i;
  }
  // From 2 back to 1 counts level 1.
  KivPCSetingStatictic counters{};
  // The save path also differs here ("" against "c:/KivDownload"), so a second counter rises too;
  // only the level counter is checked.
  CountChanges(Settings(1, 2, "", 5, 1, 1, 1, 1), base, counters);
  EXPECT_EQ(counters.DownloadAutoLevel1Count, 1);
}

class SettingsFile : public ConfigFileTest {};

// The existing HostOwn section is dropped, not kept. The two SavePath keys live in different
// sections: the Download one is the text path, and the InstallAPP one loads as the integer
// InstallSavePath.
TEST_F(SettingsFile, DefaultsReplaceTheWholeFile) {
  Write("[HostOwn]\r\nkey=value\r\n");
  KivPCSetingStatictic counters{};
  ASSERT_TRUE(CreateDefaultIniFile(path(), counters));
  EXPECT_EQ(counters.DefaultIniCreateCount, 1);
  EXPECT_EQ(Content(),
            "[Download]\r\nDownloadTaskAutoLevel=1\r\nSavePath=c:/KivDownload\r\nMaxDownloadCount=5\r\n"
            "DownloadCompleteAudio=1\r\nDownloadInfo=DownloadInfo.xml\r\n"
            "DownloadedSound=/appicon/download-complete.wav\r\n"
            "[BaseApp]\r\nExitOption=1\r\n[InstallAPP]\r\nInstallTaskAutoLevel=1\r\nSavePath=1\r\n"
            "[Updata]\r\nUpdataAutoLevel=1\r\n");
  // Zeroed first, because memcmp compares the whole record, including the units after the path's
  // terminator.
  KivPCSeting loaded{};
  EXPECT_EQ(LoadSettings(path(), loaded), 1);
  const KivPCSeting expected = Settings(1, 1, "c:/KivDownload", 5, 1, 1, 1, 1);
  EXPECT_EQ(std::memcmp(&loaded, &expected, sizeof loaded), 0);
}

TEST_F(SettingsFile, NoFileLoadsTheMarkers) {
  // Fields start at 9 and "old" to show that loading overwrites every field, even when nothing is
  // found.
  KivPCSeting loaded = Settings(9, 9, "old", 9, 9, 9, 9, 9);
  EXPECT_EQ(LoadSettings(path(), loaded), kMissingInt);
  for (int32_t field :
       {loaded.ExitOption, loaded.DownloadTaskAutoLevel, loaded.MaxDownloadCount, loaded.DownloadCompleteAudio,
        loaded.InstallTaskAutoLevel, loaded.InstallSavePath, loaded.UpdataAutoLevel}) {
    EXPECT_EQ(field, kMissingInt);
  }
  EXPECT_EQ(test::Narrow(loaded.SavePath), "ReadFail");
}

TEST_F(SettingsFile, SaveCountsAgainstTheFileThenWrites) {
  KivPCSetingStatictic counters{};
  // Into no file: every field that differs from the markers counts.
  const KivPCSeting first = Settings(1, 1, "c:/KivDownload", 5, 1, 1, 1, 1);
  // SaveSettings compares the record with what the file holds, through CountChanges, before
  // writing, so the first save is measured against the missing-value markers.
  ASSERT_TRUE(SaveSettings(path(), first, counters));
  const KivPCSetingStatictic after_first = counters;
  EXPECT_EQ(after_first.ExitOptionOnCount, 1);
  EXPECT_EQ(after_first.DownloadAutoLevel1Count, 1);
  EXPECT_EQ(after_first.SavePathChangeCount, 1);
  EXPECT_EQ(after_first.CompleteAudioOnCount, 1);
  EXPECT_EQ(after_first.UpdataAutoLevelOnCount, 1);

  // The file now holds the same values, so this save must leave every counter as it was.
  ASSERT_TRUE(SaveSettings(path(), first, counters));
  EXPECT_EQ(std::memcmp(&counters, &after_first, sizeof counters), 0) << "an unchanged save counted";

  KivPCSeting second = first;
  second.DownloadTaskAutoLevel = 2;
  // Only the download level changed, so exactly one counter, DownloadAutoLevel2Count, rises by
  // one.
  ASSERT_TRUE(SaveSettings(path(), second, counters));
  KivPCSetingStatictic expected = after_first;
  ++expected.DownloadAutoLevel2Count;
  EXPECT_EQ(std::memcmp(&counters, &expected, sizeof counters), 0);

  KivPCSeting loaded{};
  EXPECT_EQ(LoadSettings(path(), loaded), 1);
  EXPECT_EQ(std::memcmp(&loaded, &second, sizeof loaded), 0);
}

TEST_F(SettingsFile, ASavePathWithoutTerminatorIsCut) {
  KivPCSeting settings = Settings(1, 1, "", 5, 1, 1, 1, 1);
  // Filled across the whole array with no terminator, so the save must stop by itself; the loaded
  // path is 259 units long.
  std::fill(std::begin(settings.SavePath), std::end(settings.SavePath), WChar('p'));
  KivPCSetingStatictic counters{};
  ASSERT_TRUE(SaveSettings(path(), settings, counters));
  KivPCSeting loaded{};
  LoadSettings(path(), loaded);
  EXPECT_EQ(WideLength(loaded.SavePath), 259u);
  // Saved again unchanged, it is the same path.
  const int changes = counters.SavePathChangeCount;
  // The file's shortened path, compared with the unterminated record, must count as no change.
  ASSERT_TRUE(SaveSettings(path(), settings, counters));
  EXPECT_EQ(counters.SavePathChangeCount, changes);
}

}  // namespace
}  // namespace kiv::config
