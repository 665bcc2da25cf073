/*
 * Checks FileSha256 against known digests, including a file that spans many reads, and
 * DigestMatches's letter-case and empty-setting rules.
 */
#include "update/file_digest.h"

#include <gtest/gtest.h>

#include "base/exceptions.h"
#include "testutil/paths.h"

namespace tarvik::update {
namespace {

TEST(FileDigest, KnownDigests) {
  testutil::TempDir folder;
  struct Case {
    const char* name;
    std::string bytes;
    const char* digest;
  } cases[] = {
      {"empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      // Longer than one read of the file.
      {"a million a", std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  // SCOPED_TRACE names the case in any failure; the million-byte case takes 15 full 65,536-byte
  // reads and a last one of 16,960 bytes, while the empty one takes a single read of nothing.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testutil::write_file(folder / c.name, c.bytes);
    EXPECT_EQ(FileSha256(folder / c.name), c.digest);
  }
  // A file that was never written raises EFileError instead of giving a digest.
  EXPECT_THROW(FileSha256(folder / "missing"), base::EFileError);
}

TEST(FileDigest, MatchIgnoresLetterCaseAndNeverTakesAnEmptySetting) {
  const std::string actual = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
  EXPECT_TRUE(DigestMatches(actual, actual));
  EXPECT_TRUE(
      DigestMatches(actual, "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD"));
  // An empty setting is refused before any comparison.
  EXPECT_FALSE(DigestMatches(actual, ""));
  // A 63-digit prefix and a trailing space both fail, so apart from letter case the comparison is
  // exact.
  EXPECT_FALSE(DigestMatches(actual, actual.substr(0, 63)));
  EXPECT_FALSE(DigestMatches(actual, actual + " "));
  EXPECT_FALSE(
      DigestMatches(actual, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ae"));
}

}  // namespace
}  // namespace tarvik::update
