// One table of INI cases for the private-profile operations. On Windows it
// runs against the system's own functions, natively against the INI keeper:
// the keeper must give what the system gives, file text included.
#include "platform/profile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "support/test_files.h"
#include "support/unprivileged.h"

namespace kiv::platform {
namespace {

namespace fs = std::filesystem;

// Which profile function a row calls: ReadProfileString, ReadProfileInt or WriteProfileValue.
enum class Call { kGetString, kGetInt, kWrite };

// One row of the table: the file before the call, the call and its arguments, and what the call
// must return and leave on disk. A null section or key is passed as a null pointer, which the
// table keeps apart from empty names.
struct ProfileCase {
  const char* name;
  const char* before;  // null: no file
  Call call;
  const char* section;
  const char* key;
  const char* value;  // written (kWrite); null removes
  // The size includes the terminator. "abcdef" read into 4 units gives "abc" with length 3, and a
  // size of one gives the empty text. The quoted "abcdef" gives five letters in 7 units but all
  // six in 8.
  std::size_t size;   // output units (kGetString)
  // For "[Main] A=1 ;c=2 B= C" with a null key, the key names come out as "A|B||". The comment
  // line and C, which has no '=', are left out. The length 4 counts A, B and their terminators but
  // not the closing one.
  const char* text;   // expected output (kGetString); a list shows
                      // each terminator as '|'
  long long number;   // expected result: length, integer or 0/1
  // When both before and after are null, no file may exist after the call.
  const char* after;  // expected file; null: as before
};

// Used as a row's after, so that EveryCase compares the file against before.
constexpr const char* kSame = nullptr;
// The default handed to ReadProfileInt. Rows with an empty, a missing or a stored -65533 value all
// expect it, so a stored value equal to it cannot be told from a missing one. In other integer
// rows, 4294967297 is 2^32 + 1 and reads as 1, "12abc" reads its leading digits as 12, and "abc"
// reads as 0.
constexpr int kDefault = -65533;

// clang-format off
const ProfileCase kCases[] = {
  // Reads: names, spaces, quotes, comments, missing parts.
  {"exact names", "[Main]\r\nName=value\r\n", Call::kGetString, "Main", "Name", nullptr, 64, "value", 5, kSame},
  {"names ignore case", "[Main]\r\nName=value\r\n", Call::kGetString, "mAIN", "NAME", nullptr, 64, "value", 5, kSame},
  {"spaces around names and '='", "  [Main]  \r\n  Name  =  some value  \r\n", Call::kGetString, "  Main ", " Name  ", nullptr, 64, "some value", 10, kSame},
  {"double quotes removed", "[Main]\r\nName=\"quoted text\"\r\n", Call::kGetString, "Main", "Name", nullptr, 64, "quoted text", 11, kSame},
  {"single quotes removed", "[Main]\r\nName='x'\r\n", Call::kGetString, "Main", "Name", nullptr, 64, "x", 1, kSame},
  {"unmatched quotes kept", "[Main]\r\nName=\"mixed'\r\n", Call::kGetString, "Main", "Name", nullptr, 64, "\"mixed'", 7, kSame},
  {"lone quote kept", "[Main]\r\nName=\"\r\n", Call::kGetString, "Main", "Name", nullptr, 64, "\"", 1, kSame},
  {"comment lines are not keys", "[Main]\r\n;Name=comment\r\nName=value\r\n", Call::kGetString, "Main", "Name", nullptr, 64, "value", 5, kSame},
  {"first of two equal keys", "[Main]\r\nName=one\r\nname=two\r\n", Call::kGetString, "Main", "Name", nullptr, 64, "one", 3, kSame},
  {"empty value is found", "[Main]\r\nName=\r\n", Call::kGetString, "Main", "Name", nullptr, 64, "", 0, kSame},
  {"line without '='", "[Main]\r\nName\r\n", Call::kGetString, "Main", "Name", nullptr, 64, "ReadFail", 8, kSame},
  {"missing key", "[Main]\r\nOther=1\r\n", Call::kGetString, "Main", "Name", nullptr, 64, "ReadFail", 8, kSame},
  {"key of another section", "[Main]\r\n[Other]\r\nName=1\r\n", Call::kGetString, "Main", "Name", nullptr, 64, "ReadFail", 8, kSame},
  {"missing section", "[Other]\r\nName=1\r\n", Call::kGetString, "Main", "Name", nullptr, 64, "ReadFail", 8, kSame},
  {"missing file", nullptr, Call::kGetString, "Main", "Name", nullptr, 64, "ReadFail", 8, kSame},
  {"keys before any section belong to none", "Name=1\r\n[Main]\r\n", Call::kGetString, "Main", "Name", nullptr, 64, "ReadFail", 8, kSame},
  {"empty key", "[Main]\r\nName=1\r\n", Call::kGetString, "Main", "", nullptr, 64, "ReadFail", 8, kSame},
  {"empty section read", "x=0\r\n[A]\r\nx=1\r\n", Call::kGetString, "", "x", nullptr, 64, "0", 1, kSame},
  {"LF line ends", "[Main]\nName=value\n", Call::kGetString, "Main", "Name", nullptr, 64, "value", 5, kSame},
  {"value cut to the size", "[Main]\r\nName=abcdef\r\n", Call::kGetString, "Main", "Name", nullptr, 4, "abc", 3, kSame},
  {"default cut to the size", "[Main]\r\n", Call::kGetString, "Main", "Name", nullptr, 5, "Read", 4, kSame},
  {"size one", "[Main]\r\nName=abc\r\n", Call::kGetString, "Main", "Name", nullptr, 1, "", 0, kSame},
  {"stored ReadFail", "[Main]\r\nName=ReadFail\r\n", Call::kGetString, "Main", "Name", nullptr, 64, "ReadFail", 8, kSame},
  {"key names of a section", "[Main]\r\nA=1\r\n;c=2\r\nB=\r\nC\r\n", Call::kGetString, "Main", nullptr, nullptr, 64, "A|B||", 4, kSame},
  {"key names of a missing section", "[Main]\r\nA=1\r\n", Call::kGetString, "Other", nullptr, nullptr, 64, "ReadFail", 8, kSame},
  {"spaces inside the brackets", "[ Main ]\r\nName=v\r\n", Call::kGetString, "Main", "Name", nullptr, 64, "v", 1, kSame},
  {"text after the bracket", "[Main] ; note\r\nName=v\r\n", Call::kGetString, "Main", "Name", nullptr, 64, "v", 1, kSame},
  {"quoted value filling the buffer", "[Main]\r\nName=\"abcdef\"\r\n", Call::kGetString, "Main", "Name", nullptr, 7, "abcde", 5, kSame},
  {"quoted value in a larger buffer", "[Main]\r\nName=\"abcdef\"\r\n", Call::kGetString, "Main", "Name", nullptr, 8, "abcdef", 6, kSame},
  {"key names cut", "[Main]\r\nAlpha=1\r\nB=2\r\n", Call::kGetString, "Main", nullptr, nullptr, 4, "Al||", 2, kSame},
  {"section names", "A=1\r\n[One]\r\n[Two]\r\n", Call::kGetString, nullptr, "A", nullptr, 64, "One|Two||", 8, kSame},

  // Integers: sign, leading digits, the sentinels.
  {"negative", "[Main]\r\nN=-5\r\n", Call::kGetInt, "Main", "N", nullptr, 0, nullptr, -5, kSame},
  {"plus sign", "[Main]\r\nN=+8\r\n", Call::kGetInt, "Main", "N", nullptr, 0, nullptr, 8, kSame},
  {"leading space in quotes", "[Main]\r\nN=\" 7\"\r\n", Call::kGetInt, "Main", "N", nullptr, 0, nullptr, 7, kSame},
  {"digits then letters", "[Main]\r\nN=12abc\r\n", Call::kGetInt, "Main", "N", nullptr, 0, nullptr, 12, kSame},
  {"no digits", "[Main]\r\nN=abc\r\n", Call::kGetInt, "Main", "N", nullptr, 0, nullptr, 0, kSame},
  {"wraps modulo 2^32", "[Main]\r\nN=4294967297\r\n", Call::kGetInt, "Main", "N", nullptr, 0, nullptr, 1, kSame},
  {"empty integer", "[Main]\r\nN=\r\n", Call::kGetInt, "Main", "N", nullptr, 0, nullptr, kDefault, kSame},
  {"missing integer", "[Main]\r\n", Call::kGetInt, "Main", "N", nullptr, 0, nullptr, kDefault, kSame},
  {"stored -65533", "[Main]\r\nN=-65533\r\n", Call::kGetInt, "Main", "N", nullptr, 0, nullptr, kDefault, kSame},
  {"integer names ignore case", "[MAIN]\r\nn = 42\r\n", Call::kGetInt, "main", "N", nullptr, 0, nullptr, 42, kSame},

  // Writes: create, replace, append, remove; every other line kept.
  {"new file", nullptr, Call::kWrite, "Main", "Key", "v", 0, nullptr, 1, "[Main]\r\nKey=v\r\n"},
  {"replace keeps the stored names", "[main]\r\nkey=old\r\n", Call::kWrite, "MAIN", "KEY", "new", 0, nullptr, 1, "[main]\r\nkey=new\r\n"},
  {"new key at the end of its section", "[A]\r\nx=1\r\n[B]\r\ny=2\r\n", Call::kWrite, "a", "z", "3", 0, nullptr, 1, "[A]\r\nx=1\r\nz=3\r\n[B]\r\ny=2\r\n"},
  {"new section at the end", "[A]\r\nx=1\r\n", Call::kWrite, "B", "y", "2", 0, nullptr, 1, "[A]\r\nx=1\r\n[B]\r\ny=2\r\n"},
  {"comments and other sections kept", "; top\r\n[A]\r\n; note\r\nx=1\r\n[B]\r\nx=1\r\n", Call::kWrite, "A", "x", "2", 0, nullptr, 1, "; top\r\n[A]\r\n; note\r\nx=2\r\n[B]\r\nx=1\r\n"},
  {"spaces around '=' dropped on rewrite", "[A]\r\nx = 1\r\ny = 2\r\n", Call::kWrite, "A", "x", "3", 0, nullptr, 1, "[A]\r\nx=3\r\ny=2\r\n"},
  {"LF file rewritten with CR LF", "[A]\nx=1\n", Call::kWrite, "A", "y", "2", 0, nullptr, 1, "[A]\r\nx=1\r\ny=2\r\n"},
  {"new names lose leading spaces only", nullptr, Call::kWrite, " Main ", " Key ", "v", 0, nullptr, 1, "[Main ]\r\nKey =v\r\n"},
  {"leading spaces of a value dropped", nullptr, Call::kWrite, "A", "x", "  v", 0, nullptr, 1, "[A]\r\nx=v\r\n"},
  {"ReadFail stored as a value", nullptr, Call::kWrite, "A", "x", "ReadFail", 0, nullptr, 1, "[A]\r\nx=ReadFail\r\n"},
  {"-65533 stored as a value", nullptr, Call::kWrite, "A", "x", "-65533", 0, nullptr, 1, "[A]\r\nx=-65533\r\n"},
  {"empty value", nullptr, Call::kWrite, "A", "x", "", 0, nullptr, 1, "[A]\r\nx=\r\n"},
  {"null value removes the key", "[A]\r\nx=1\r\ny=2\r\n", Call::kWrite, "a", "X", nullptr, 0, nullptr, 1, "[A]\r\ny=2\r\n"},
  {"null value for a missing key", "[A]\r\nx=1\r\n", Call::kWrite, "A", "z", nullptr, 0, nullptr, 1, "[A]\r\nx=1\r\n"},
  {"null key removes the section", "[A]\r\nx=1\r\n[B]\r\ny=2\r\n", Call::kWrite, "a", nullptr, nullptr, 0, nullptr, 1, "[B]\r\ny=2\r\n"},
  {"null key for a missing section", "[A]\r\nx=1\r\n", Call::kWrite, "C", nullptr, nullptr, 0, nullptr, 1, "[A]\r\nx=1\r\n"},
  {"blank lines dropped on rewrite", "[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n", Call::kWrite, "B", "y", "3", 0, nullptr, 1, "[A]\r\nx=1\r\n[B]\r\ny=3\r\n"},
  {"removing the last key keeps the section", "[A]\r\nx=1\r\n", Call::kWrite, "A", "x", nullptr, 0, nullptr, 1, "[A]\r\n"},
  {"the first of two equal keys is set", "[A]\r\nx=1\r\nX=2\r\n", Call::kWrite, "A", "x", "3", 0, nullptr, 1, "[A]\r\nx=3\r\nX=2\r\n"},
  {"null value in a missing file", nullptr, Call::kWrite, "A", "x", nullptr, 0, nullptr, 1, kSame},
  {"null key in a missing file", nullptr, Call::kWrite, "A", nullptr, nullptr, 0, nullptr, 1, kSame},
  {"empty section is the lines before any section", "x=0\r\n[A]\r\nx=1\r\n", Call::kWrite, "", "y", "2", 0, nullptr, 1, "x=0\r\ny=2\r\n[A]\r\nx=1\r\n"},
  {"empty section in a file without such lines", "[A]\r\nx=1\r\n", Call::kWrite, "", "y", "2", 0, nullptr, 1, "y=2\r\n[A]\r\nx=1\r\n"},
  {"empty key", "[A]\r\nx=1\r\n", Call::kWrite, "A", "", "2", 0, nullptr, 1, "[A]\r\nx=1\r\n=2\r\n"},
  {"empty key removed", "[A]\r\nx=1\r\n=2\r\n", Call::kWrite, "A", "", nullptr, 0, nullptr, 1, "[A]\r\nx=1\r\n"},
  {"empty section removed", "x=0\r\n[A]\r\nx=1\r\n", Call::kWrite, "", nullptr, nullptr, 0, nullptr, 1, "[A]\r\nx=1\r\n"},
  {"null section writes nothing", "[A]\r\nx=1\r\n", Call::kWrite, nullptr, "x", "2", 0, nullptr, 0, kSame},
};
// clang-format on

test::WString W(const char* ascii) { return test::WString(ascii, ascii + std::char_traits<char>::length(ascii)); }

// The first units of an output, each terminator as '|'.
std::string Shown(const WChar* output, std::size_t units) {
  // Keeps every unit, terminators included, so a list's inner and closing terminators show as '|';
  // each unit is taken as ASCII.
  std::string shown;
  for (std::size_t i = 0; i < units; ++i) shown.push_back(output[i] == 0 ? '|' : static_cast<char>(output[i]));
  return shown;
}

// Gives nullopt when the file cannot be opened, so a missing file differs from an empty one.
std::optional<std::string> Content(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Adds nothing to TempDirTest; dir_ is the folder each test writes into.
class ProfileTable : public test::TempDirTest {};

TEST_F(ProfileTable, EveryCase) {
  int index = 0;
  for (const ProfileCase& c : kCases) {
    SCOPED_TRACE(c.name);
    // A file of its own per case: the system may cache the files it read.
    const fs::path file = dir_ / ("case" + std::to_string(index++) + ".ini");
    // A null before leaves the path missing, for rows about a missing file.
    if (c.before != nullptr) test::WriteFile(file, c.before);
    const test::WString path = test::WidePath(file);
    const test::WString section = c.section ? W(c.section) : test::WString();
    const test::WString key = c.key ? W(c.key) : test::WString();
    const test::WString value = c.value ? W(c.value) : test::WString();
    // A null section or key passes as a null pointer; the strings above serve only rows that name
    // them.
    const WChar* section_arg = c.section ? section.c_str() : nullptr;
    const WChar* key_arg = c.key ? key.c_str() : nullptr;
    switch (c.call) {
      case Call::kGetString: {
        WChar output[80];
        // Every unit starts as '#', so the check below shows any unit past the size that the call
        // touched.
        std::fill(std::begin(output), std::end(output), WChar('#'));
        const std::size_t length =
            ReadProfileString(section_arg, key_arg, KIV_WTEXT("ReadFail"), output, c.size, path.c_str());
        EXPECT_EQ(static_cast<long long>(length), c.number);
        // A text with no '|' is compared up to the output's first terminator.
        if (std::string(c.text).find('|') == std::string::npos) {
          EXPECT_EQ(test::Narrow(output), c.text);
        } else {
          // A list: its names, each terminated, and the closing terminator.
          EXPECT_EQ(Shown(output, std::min(c.size, std::strlen(c.text))), c.text);
        }
        // The unit at index size must stay '#': the call may write at most size units, terminator
        // included. The 80-unit array leaves room past the largest size of 64.
        EXPECT_EQ(output[c.size], WChar('#')) << "written past the size";
        break;
      }
      case Call::kGetInt:
        EXPECT_EQ(ReadProfileInt(section_arg, key_arg, kDefault, path.c_str()), c.number);
        break;
      case Call::kWrite:
        // The result maps to 1 or 0 to meet number; only the null-section row expects 0.
        EXPECT_EQ(WriteProfileValue(section_arg, key_arg, c.value ? value.c_str() : nullptr, path.c_str()) ? 1 : 0,
                  c.number);
        break;
    }
    // The file on disk after every call must equal after if the row gives one, else before. With
    // both null, as for a null value or key in a missing file, no file may have been made.
    const char* expected = c.after != nullptr ? c.after : c.before;
    const auto content = Content(file);
    if (expected == nullptr) {
      EXPECT_FALSE(content) << "a file was made";
    } else {
      // A missing file where one was expected shows as "<no file>".
      EXPECT_EQ(content.value_or("<no file>"), expected);
    }
  }
}

// Feeds degenerate arguments to the three functions against one real file, which must end
// unchanged.
TEST_F(ProfileTable, NullAndEmptyArgumentsNeverCrash) {
  test::WriteFile(dir_ / "a.ini", "[A]\r\nx=1\r\n");
  const test::WString path = test::WidePath(dir_ / "a.ini");
  WChar output[8] = {'#'};
  // A null output, or a size of 0, returns 0. With size 0 the first unit stays '#', which the
  // initializer put ahead of zeros.
  EXPECT_EQ(ReadProfileString(KIV_WTEXT("A"), KIV_WTEXT("x"), nullptr, nullptr, 8, path.c_str()), 0u);
  EXPECT_EQ(ReadProfileString(KIV_WTEXT("A"), KIV_WTEXT("x"), nullptr, output, 0, path.c_str()), 0u);
  EXPECT_EQ(output[0], WChar('#'));
  // A null default is the empty text.
  EXPECT_EQ(ReadProfileString(KIV_WTEXT("A"), KIV_WTEXT("y"), nullptr, output, 8, path.c_str()), 0u);
  EXPECT_EQ(output[0], 0);
  // An empty file name is no file: nothing read, nothing written.
  EXPECT_EQ(ReadProfileString(KIV_WTEXT("A"), KIV_WTEXT("x"), KIV_WTEXT("d"), output, 8, KIV_WTEXT("")), 1u);
  EXPECT_EQ(ReadProfileInt(KIV_WTEXT("A"), KIV_WTEXT("x"), 9, KIV_WTEXT("")), 9);
  EXPECT_FALSE(WriteProfileValue(KIV_WTEXT("A"), KIV_WTEXT("x"), KIV_WTEXT("2"), KIV_WTEXT("")));
  EXPECT_EQ(Content(dir_ / "a.ini").value_or(""), "[A]\r\nx=1\r\n");
}

// RemoveFile succeeds once. A second call on the removed file fails, and so does a call with the
// empty path.
TEST_F(ProfileTable, RemoveFile) {
  test::WriteFile(dir_ / "a.ini", "x");
  EXPECT_TRUE(RemoveFile(test::WidePath(dir_ / "a.ini").c_str()));
  EXPECT_FALSE(fs::exists(dir_ / "a.ini"));
  EXPECT_FALSE(RemoveFile(test::WidePath(dir_ / "a.ini").c_str()));
  EXPECT_FALSE(RemoveFile(KIV_WTEXT("")));
}

#if !defined(_WIN32)
// What could be read of such a file is nothing: writing it back would leave
// one key of the whole configuration. Reading it gives the default, as for a
// missing file.
TEST_F(ProfileTable, AFileThatCannotBeReadIsNotReplaced) {
  const std::string original = "[A]\r\nx=1\r\n";
  const fs::path file = dir_ / "KivConfig.ini";
  test::WriteFile(file, original);
  // Writable by the writer, and so is the folder: only the refusal keeps it.
  fs::permissions(file, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write);
  // Gives the folder every permission, so no refusal comes from the folder.
  fs::permissions(dir_, fs::perms::all);
  const test::WString path = test::WidePath(file);
  // Runs the lambda as a user without privileges and yields its result as an exit status, which is
  // empty when there is no such user.
  const auto status = test::ExitStatusWithoutPrivileges([&] {
    WChar output[16];
    const bool wrote = WriteProfileValue(KIV_WTEXT("A"), KIV_WTEXT("y"), KIV_WTEXT("2"), path.c_str());
    ReadProfileString(KIV_WTEXT("A"), KIV_WTEXT("x"), KIV_WTEXT("none"), output, 16, path.c_str());
    return (wrote ? 1 : 0) | (test::Narrow(output) == "none" ? 2 : 0);
  });
  // Read permission comes back before ASSERT_TRUE can end the test early, and so that Content can
  // open the file.
  fs::permissions(file, fs::perms::owner_read, fs::perm_options::add);
  ASSERT_TRUE(status) << "no user without privileges";
  EXPECT_EQ(*status, 2) << "1: written; 2: read as missing";
  EXPECT_EQ(Content(file).value_or("<no file>"), original);
  // Exactly one entry remains in the folder: no other file was left beside the configuration.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), {}), 1);

  // A folder where the file should be cannot be read either, also by root.
  fs::remove(file);
  // A folder stands at the file's path: the write fails and creates nothing inside it.
  fs::create_directory(file);
  EXPECT_FALSE(WriteProfileValue(KIV_WTEXT("A"), KIV_WTEXT("y"), KIV_WTEXT("2"), path.c_str()));
  EXPECT_TRUE(fs::is_empty(file));
}
#endif

// ExecutableFileName takes a size in units. 259 fits this program's path, a size equal to the
// name's length yields the empty text, and one unit more yields the whole name.
TEST(ExecutableFileName, NamesThisProgramAndRefusesWhatDoesNotFit) {
  const test::WString name = ExecutableFileName(259);
  ASSERT_FALSE(name.empty());
  // The unit-test program's own name appears in the path.
  EXPECT_NE(test::Narrow(name.c_str()).find("kiv_unit_tests"), std::string::npos) << test::Narrow(name.c_str());
  EXPECT_TRUE(ExecutableFileName(name.size()).empty());
  EXPECT_EQ(ExecutableFileName(name.size() + 1), name);
}

}  // namespace
}  // namespace kiv::platform
