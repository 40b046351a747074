// OutputFile: a file takes its name only when committed (new files too),
// and until then a file that stood there stays exactly as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "support/test_files.h"

namespace kiv::platform {
namespace {

namespace fs = std::filesystem;
using test::WidePath;

class OutputFileTest : public test::TempDirTest {
 protected:
  std::optional<OutputFile> Create(const fs::path& path, std::uint32_t attributes = kAttributeArchive) {
    return OutputFile::Create(WidePath(path).c_str(), attributes);
  }
  static std::string Content(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::set<std::string> Names() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) names.insert(entry.path().filename().string());
    return names;
  }
  // A file with a content, permissions and a write time of its own.
  void MakeOld(const fs::path& path) {
    test::WriteFile(path, "old content");
    fs::last_write_time(path, fs::last_write_time(path) - std::chrono::hours(24 * 400));
    old_time_ = fs::last_write_time(path);
    old_permissions_ = fs::status(path).permissions();
  }
  void ExpectOld(const fs::path& path) {
    EXPECT_EQ(Content(path), "old content") << path;
    EXPECT_EQ(fs::last_write_time(path), old_time_) << path;
    EXPECT_EQ(fs::status(path).permissions(), old_permissions_) << path;
  }

  fs::file_time_type old_time_;
  fs::perms old_permissions_ = fs::perms::none;
};

constexpr std::uint64_t kTime2001 = (978307200ull + 11644473600ull) * 10000000;  // 2001-01-01 UTC

// The library's temporary files: ".kiv<pid>-<n>.tmp" on POSIX, "~kiv<pid>-<n>.tmp" on Windows.
bool IsTemporaryName(const std::string& name) {
  const std::string start = name.substr(0, 4);
  return (start == ".kiv" || start == "~kiv") && name.size() > 8 && name.substr(name.size() - 4) == ".tmp";
}

TEST_F(OutputFileTest, ANewFileTakesItsNameOnlyWhenCommittedAndIsRemovedUnlessCommitted) {
  {
    auto out = Create(dir_ / "kept.bin");
    ASSERT_TRUE(out);
    ASSERT_TRUE(out->Write("new", 3));
    // A process killed now leaves no part of the file under its name.
    const std::set<std::string> names = Names();
    ASSERT_EQ(names.size(), 1u);
    EXPECT_TRUE(IsTemporaryName(*names.begin())) << *names.begin();
    ASSERT_TRUE(out->Commit({kTime2001, kTime2001, kTime2001}));
    EXPECT_FALSE(out->Commit({0, 0, 0})) << "once";
  }
  EXPECT_EQ(Content(dir_ / "kept.bin"), "new");
  const auto written = fs::last_write_time(dir_ / "kept.bin");
  test::WriteFile(dir_ / "now", "");
  EXPECT_GT(fs::last_write_time(dir_ / "now") - written, std::chrono::hours(24 * 365 * 20));

  for (const bool by_destructor : {false, true}) {
    auto out = Create(dir_ / "dropped.bin", kAttributeReadOnly);
    ASSERT_TRUE(out);
    ASSERT_TRUE(out->Write("partial", 7));
    if (by_destructor) {
      out.reset();
    } else {
      out->Discard();
    }
    EXPECT_EQ(Names(), (std::set<std::string>{"kept.bin", "now"})) << by_destructor;
  }
}

TEST_F(OutputFileTest, AnExistingFileIsReplacedOnlyByACommit) {
  MakeOld(dir_ / "target.txt");
  for (const bool commit : {false, true}) {
    auto out = Create(dir_ / "target.txt");
    ASSERT_TRUE(out);
    ASSERT_TRUE(out->Write("new content, longer", 19));
    ExpectOld(dir_ / "target.txt");
    EXPECT_EQ(Names().size(), 2u) << "a temporary file beside it";
    if (!commit) {
      out->Discard();
      ExpectOld(dir_ / "target.txt");
    } else {
      ASSERT_TRUE(out->Commit({0, 0, kTime2001}));
      EXPECT_EQ(Content(dir_ / "target.txt"), "new content, longer");
      EXPECT_NE(fs::last_write_time(dir_ / "target.txt"), old_time_);
    }
    EXPECT_EQ(Names(), (std::set<std::string>{"target.txt"})) << commit;
  }
}

// The steps of Commit taken apart, as an extraction takes them for many
// files: each written and finished; a new one placed at once, without a
// flush; those that replace a file flushed together, then placed.
TEST_F(OutputFileTest, ANewFileIsPlacedAtOnceAndAReplacementWaitsForItsFlush) {
  MakeOld(dir_ / "old.txt");
  std::vector<OutputFile> waiting;
  for (const char* name : {"old.txt", "new.txt"}) {
    auto out = Create(dir_ / name);
    ASSERT_TRUE(out);
    ASSERT_TRUE(out->Write(name, 7));
    out->Finish({0, 0, kTime2001});
    const bool replacing = std::string(name) == "old.txt";
    EXPECT_EQ(out->PlaceIfNew(), replacing ? OutputFile::Placing::kReplaces : OutputFile::Placing::kPlaced) << name;
    EXPECT_EQ(out->replaces(), replacing) << name;
    if (replacing) waiting.push_back(std::move(*out));
  }
  EXPECT_EQ(Content(dir_ / "new.txt"), "new.txt");
  ExpectOld(dir_ / "old.txt");
  EXPECT_EQ(Names().size(), 3u) << "the old file, the new one and a temporary file";
  EXPECT_EQ(OutputFile::FlushAll(waiting), waiting.size());
  ExpectOld(dir_ / "old.txt");
  ASSERT_TRUE(waiting[0].Place());
  OutputFile::SyncFoldersOf({waiting[0].path()});
  EXPECT_EQ(Names(), (std::set<std::string>{"old.txt", "new.txt"}));
  EXPECT_EQ(Content(dir_ / "old.txt"), "old.txt");
  EXPECT_EQ(fs::status(dir_ / "old.txt").permissions(), old_permissions_) << "the old file's permissions";
  EXPECT_FALSE(waiting[0].Flush()) << "placed already";
}

// A new file never takes the place of one that appeared while it was
// written, and a file Create did not look at is never renamed over one.
TEST_F(OutputFileTest, AFileMadeMeanwhileIsNotReplacedUnseen) {
  auto out = Create(dir_ / "raced.txt");
  ASSERT_TRUE(out);
  ASSERT_TRUE(out->Write("mine", 4));
  MakeOld(dir_ / "raced.txt");
  const OutputFile::Placing placing = out->PlaceIfNew();
  // POSIX learns of it here and replaces it like any old file; Windows,
  // which looked at Create, leaves it.
  ASSERT_TRUE(placing == OutputFile::Placing::kReplaces || placing == OutputFile::Placing::kRefused);
  ExpectOld(dir_ / "raced.txt");
  if (placing == OutputFile::Placing::kReplaces) out->Discard();
  EXPECT_EQ(Names(), (std::set<std::string>{"raced.txt"}));

  auto unlooked = Create(dir_ / "raced.txt");
  ASSERT_TRUE(unlooked);
  if (!unlooked->replaces()) {
    EXPECT_FALSE(unlooked->Place()) << "only a file found replacing is put over another";
    ExpectOld(dir_ / "raced.txt");
    EXPECT_EQ(Names(), (std::set<std::string>{"raced.txt"}));
  }
}

TEST_F(OutputFileTest, ReadOnlyFilesFoldersAndLinksAreRefusedAndLeftAsTheyWere) {
  MakeOld(dir_ / "locked.txt");
  fs::permissions(dir_ / "locked.txt", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  old_permissions_ = fs::status(dir_ / "locked.txt").permissions();
  fs::create_directory(dir_ / "folder");
  std::set<std::string> names = {"locked.txt", "folder"};
#ifndef _WIN32
  fs::create_symlink("locked.txt", dir_ / "link");
  fs::create_symlink("missing", dir_ / "dangling");
  names.insert({"link", "dangling"});
#endif
  for (const std::string& name : names) {
    // Refused at once where the system looks first (Windows), else when
    // placed, and the data written meanwhile goes.
    auto out = Create(dir_ / name);
    if (out) {
      ASSERT_TRUE(out->Write("new", 3));
      EXPECT_EQ(out->PlaceIfNew(), OutputFile::Placing::kRefused) << name;
    }
    EXPECT_EQ(Names(), names) << name;
  }
  EXPECT_FALSE(Create(dir_ / "missing" / "file.txt"));
  EXPECT_FALSE(OutputFile::Create(nullptr, 0));
  ExpectOld(dir_ / "locked.txt");  // even to root, and under Wine as root
  EXPECT_TRUE(fs::is_empty(dir_ / "folder"));
  EXPECT_EQ(Names(), names);
}

TEST_F(OutputFileTest, ATargetOfTheLongestPathIsReplacedToo) {
  // 259 units, the most a path may hold without the long form.
  const std::size_t folder = WidePath(dir_).size() + 1;
  ASSERT_LT(folder, 200u);
  const fs::path target = dir_ / std::string(259 - folder, 'n');
  ASSERT_EQ(WidePath(target).size(), 259u);
  MakeOld(target);
  auto out = Create(target);
  ASSERT_TRUE(out);
  ASSERT_TRUE(out->Write("replaced", 8));
  ExpectOld(target);
  ASSERT_TRUE(out->Commit({0, 0, 0}));
  EXPECT_EQ(Content(target), "replaced");
  EXPECT_EQ(Names().size(), 1u);
}

// An extraction into a destination that held nothing spares the look at
// each item's path on POSIX; Windows always looks.
TEST_F(OutputFileTest, OnlyAMissingOrEmptyFolderHoldsNothing) {
  fs::create_directory(dir_ / "empty");
  fs::create_directory(dir_ / "full");
  test::WriteFile(dir_ / "full" / "file.txt", "x");
  const bool looks = HoldsNothing(WidePath(dir_ / "empty").c_str());
#ifdef _WIN32
  EXPECT_FALSE(looks);
#else
  EXPECT_TRUE(looks);
  EXPECT_TRUE(HoldsNothing(WidePath(dir_ / "missing").c_str()));
#endif
  EXPECT_FALSE(HoldsNothing(WidePath(dir_ / "full").c_str()));
  EXPECT_FALSE(HoldsNothing(WidePath(dir_ / "full" / "file.txt").c_str()));
  EXPECT_FALSE(HoldsNothing(nullptr));

  // Told so, a file made at the path meanwhile is still found by the rename.
  auto out = OutputFile::Create(WidePath(dir_ / "empty" / "late.txt").c_str(), kAttributeArchive, true);
  ASSERT_TRUE(out);
  ASSERT_TRUE(out->Write("mine", 4));
  MakeOld(dir_ / "empty" / "late.txt");
  EXPECT_NE(out->PlaceIfNew(), OutputFile::Placing::kPlaced);
  ExpectOld(dir_ / "empty" / "late.txt");
}

TEST_F(OutputFileTest, FreeSpaceIsThatOfTheNearestExistingFolder) {
  const auto here = FreeSpaceAt(WidePath(dir_).c_str());
  ASSERT_TRUE(here);
  const auto deeper = FreeSpaceAt(WidePath(dir_ / "not" / "there" / "yet").c_str());
  ASSERT_TRUE(deeper);
  // Other programs write meanwhile.
  const std::uint64_t slack = 64u << 20;
  EXPECT_LT(*here > *deeper ? *here - *deeper : *deeper - *here, slack);
  const std::uint64_t system = fs::space(dir_).available;  // asked once: it moves as others write
  EXPECT_LT(*here > system ? *here - system : system - *here, slack);
  EXPECT_FALSE(FreeSpaceAt(nullptr));
}

}  // namespace
}  // namespace kiv::platform
