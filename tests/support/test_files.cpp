/*
 * Helpers that tests share for files: converting paths to the library's wide strings and back to
 * ASCII, writing bytes, picking the code page and library folder from the environment, and a
 * fixture. The fixture's SetUp makes an empty directory that belongs to the current test alone,
 * and its TearDown deletes it again, including any write-protected files.
 */
#include "support/test_files.h"

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <random>

namespace kiv::test {

WString WidePath(const std::filesystem::path& path) {
#if defined(_WIN32)
  return path.wstring();
#else
  // Returning a u16string here works only because KivWChar is a UTF-16 code unit off Windows.
  return path.u16string();
#endif
}

std::string Narrow(const KivWChar* text) {
  std::string out;
  // Each code unit of 0x80 or above, including each half of a surrogate pair, becomes one '?', so
  // the result is fit only for messages and ASCII comparisons.
  for (; *text != 0; ++text) out.push_back(*text < 0x80 ? static_cast<char>(*text) : '?');
  return out;
}

void WriteFile(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A fatal assertion in a void helper returns from this helper only; the calling test goes on but
  // is marked failed.
  ASSERT_TRUE(out.good()) << path;
}

std::string AnsiCodePageUnderTest() {
#if defined(_WIN32)
  const char* code_page = std::getenv("KIV_TEST_ANSI_CODE_PAGE");
  return code_page ? code_page : "1252";
#else
  return "utf-8";
#endif
}

std::filesystem::path LibraryDirectory(const char* built) {
#if defined(_WIN32)
  // Wide: the folder's name may lie outside the ANSI code page.
  const wchar_t* copy = _wgetenv(L"KIV_TEST_LIBRARY_DIR");
#else
  const char* copy = std::getenv("KIV_TEST_LIBRARY_DIR");
#endif
  return copy != nullptr ? std::filesystem::path(copy) : std::filesystem::path(built);
}

std::string PatternBytes(std::size_t count) {
  std::string bytes(count, '\0');
  for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<char>(i % 251);
  return bytes;
}

void TempDirTest::SetUp() {
  static std::atomic<int> counter{0};
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  // Characters other than letters and digits become '-', so a parameterised test's '/' cannot make
  // a nested path.
  std::string name = std::string(info->test_suite_name()) + "-" + info->name();
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '-';
  }
  dir_ = std::filesystem::temp_directory_path() /
         ("kivutils-" + name + "-" + std::to_string(std::random_device{}()) + "-" + std::to_string(counter++));
  std::filesystem::remove_all(dir_);
  std::filesystem::create_directories(dir_);
}

void TempDirTest::TearDown() {
  // Read-only files (which Windows will not delete) are made writable first.
  std::error_code ignored;
  for (auto it = std::filesystem::recursive_directory_iterator(dir_, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    // Errors are ignored so that cleanup never fails the test; a directory that cannot be opened
    // leaves the loop at once.
    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_write, std::filesystem::perm_options::add,
                                 ignored);
  }
  std::filesystem::remove_all(dir_, ignored);
}

}  // namespace kiv::test
