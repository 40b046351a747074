/*
 * Checks the MD5 code in two ways: Md5Of against fixed digests of known messages, and the
 * incremental Md5 object, fed through Update and closed with Finish, against Md5Of for the same
 * bytes. Known digests are compared as hex text made by WriteDigestText, so the text form is
 * covered as well.
 */
#include "digest/md5.h"

#include <gtest/gtest.h>

#include <string>

#include "digest/digest_text.h"
#include "support/test_files.h"

namespace kiv::digest {
namespace {

// kDigestTextUnits sizes the buffer WriteDigestText fills; Narrow turns the wide result into a
// std::string to compare with the literals.
std::string Hex(const Md5Digest& digest) {
  WChar text[kDigestTextUnits];
  WriteDigestText(digest.data(), text);
  return test::Narrow(text);
}

struct Md5Case {
  std::string message;
  const char* digest;
};

// RFC 1321's test suite, and the lengths around the end of the final block.
const Md5Case kCases[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
    {std::string(55, 'a'), "ef1772b6dff9a122358552954ad0df65"},
    {std::string(56, 'a'), "3b0c8ac703f828b04c6c197006d17218"},
    {std::string(63, 'a'), "b06521f39153d618550606be297466d5"},
    {std::string(64, 'a'), "014842d480b571495a4a0363793f7367"},
    {std::string(65, 'a'), "c743a45e0d2e6a95cb859adae0248435"},
    {std::string(1000, 'a'), "cabe45dcc9ae5b66ba86600cca6b8ba8"},
};

TEST(Md5, KnownDigests) {
  for (const auto& c : kCases) {
    EXPECT_EQ(Hex(Md5Of(c.message.data(), c.message.size())), c.digest) << "length " << c.message.size();
  }
}

TEST(Md5, AnySplitInTwoUpdatesGivesTheOneShotDigest) {
  const std::string message = test::PatternBytes(200);
  const Md5Digest expected = Md5Of(message.data(), message.size());
  // split runs from 0 to 200 inclusive, covering an empty first or second Update and every cut
  // inside the three full 64-byte blocks and the eight-byte tail.
  for (std::size_t split = 0; split <= message.size(); ++split) {
    Md5 md5;
    md5.Update(message.data(), split);
    md5.Update(message.data() + split, message.size() - split);
    EXPECT_EQ(md5.Finish(), expected) << "split at " << split;
  }
}

TEST(Md5, ByteAtATimeOverManyBlocks) {
  // 4099 bytes are 64 full 64-byte blocks plus 3, so single-byte updates cross every block
  // boundary and end on a partial block.
  const std::string message = test::PatternBytes(4099);
  Md5 md5;
  for (char c : message) md5.Update(&c, 1);
  EXPECT_EQ(md5.Finish(), Md5Of(message.data(), message.size()));
}

}  // namespace
}  // namespace kiv::digest
