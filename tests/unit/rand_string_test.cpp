/*
 * Tests RandomGenerator, seeded like the C runtime's srand, and FillRandomLetters, which writes
 * count lowercase letters and a terminator from a given seed.
 */
#include "digest/rand_string.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "support/test_files.h"

namespace kiv::digest {
namespace {

// Two spare '#' units: index count must receive the terminator and index count + 1 must keep its
// '#'.
std::string Letters(int count, std::uint32_t seed) {
  test::WString out(static_cast<std::size_t>(count) + 2, WChar('#'));
  FillRandomLetters(out.data(), count, seed);
  EXPECT_EQ(out[static_cast<std::size_t>(count)], 0);
  EXPECT_EQ(out[static_cast<std::size_t>(count) + 1], WChar('#')) << "wrote past the terminator";
  return test::Narrow(out.c_str());
}

TEST(RandomGenerator, MatchesTheWindowsRuntimeSequence) {
  // srand(1) then rand() gives 41, 18467, 6334, 26500, 19169 in the Windows
  // C runtime; srand(0) starts with 38.
  RandomGenerator one(1);
  for (int expected : {41, 18467, 6334, 26500, 19169}) EXPECT_EQ(one.Next(), expected);
  EXPECT_EQ(RandomGenerator(0).Next(), 38);
}

// Each letter is 'a' plus the draw modulo 26; the first draw, 41, gives 41 % 26 = 15, so 'p' lands
// in the last unit.
TEST(RandString, FillsFromTheLastLetterBackwards) {
  // Draws 41, 18467, 6334, 26500 land on units 3, 2, 1, 0.
  EXPECT_EQ(Letters(4, 1), std::string() + char('a' + 26500 % 26) + char('a' + 6334 % 26) + char('a' + 18467 % 26) +
                               char('a' + 41 % 26));
}

TEST(RandString, SameSeedSameStringAndAThousandSeedsMostlyDiffer) {
  std::set<std::string> distinct;
  for (std::uint32_t seed = 0; seed < 1000; ++seed) {
    std::string letters = Letters(16, seed);
    ASSERT_EQ(letters, Letters(16, seed));
    for (char c : letters) ASSERT_TRUE(c >= 'a' && c <= 'z') << letters;
    distinct.insert(letters);
  }
  // Up to ten repeats among 1000 seeds are allowed, so the check does not hinge on exact values
  // yet still catches a seed that is ignored.
  EXPECT_GT(distinct.size(), 990u);
}

}  // namespace
}  // namespace kiv::digest
