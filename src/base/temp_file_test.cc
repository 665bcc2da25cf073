/*
 * Checks TempFile through the folder's contents. A file that is never moved vanishes and leaves
 * the old target intact, while a moved one replaces the target with all its writes and its
 * permissions. RemoveLeftovers deletes only the digit-suffixed temporaries of its own target.
 */
#include "base/temp_file.h"

#include <gtest/gtest.h>

#include <set>

#include "testutil/paths.h"

namespace tarvik::base {
namespace {

namespace fs = std::filesystem;

size_t entries(const fs::path& folder) {
  return static_cast<size_t>(std::distance(fs::directory_iterator(folder), {}));
}

TEST(TempFile, LeavesNothingUnlessMovedIntoPlace) {
  testutil::TempDir folder;
  // A name with a space and an accented letter exercises paths beyond plain ASCII.
  fs::path target = folder / "executável de teste";
  testutil::write_file(target, "anterior");
  {
    TempFile temp(target, fs::perms(0750));
    temp.Write("parte");
    EXPECT_EQ(temp.Path().parent_path(), folder.path());
#ifndef _WIN32  // Windows files carry no POSIX permissions
    EXPECT_EQ(fs::status(temp.Path()).permissions(), fs::perms(0750));
#endif
  }
  // Only the old target remains, because the unmoved temporary was removed when temp went out of
  // scope.
  EXPECT_EQ(entries(folder.path()), 1u);
  EXPECT_EQ(testutil::read_file(target), "anterior");
  {
    TempFile temp(target, fs::perms(0755));
    temp.Write("novo ");
    temp.Write("inteiro");
    temp.MoveToTarget();
  }
  EXPECT_EQ(entries(folder.path()), 1u);
  EXPECT_EQ(testutil::read_file(target), "novo inteiro");
#ifndef _WIN32
  // The target takes the temporary's permissions, since the rename moves the file itself.
  EXPECT_EQ(fs::status(target).permissions(), fs::perms(0755));
#endif
}

TEST(TempFile, LeftoversOfTheTargetAloneAreRemoved) {
  testutil::TempDir folder;
  for (const char* name :
       {"tarvik", "tarvik.tmp12345", "tarvik.tmp", "tarvik.tmpx1", "tarvik2.tmp77", "outro.tmp1"})
    testutil::write_file(folder / name, "x");
  TempFile::RemoveLeftovers(folder / "tarvik");
  std::set<std::string> left;
  for (const auto& entry : fs::directory_iterator(folder.path()))
    left.insert(entry.path().filename().string());
  // "tarvik2.tmp77" survives even though it starts with the target's name, because its prefix is
  // not "tarvik.tmp".
  EXPECT_EQ(left, (std::set<std::string>{"tarvik", "tarvik.tmp", "tarvik.tmpx1", "tarvik2.tmp77",
                                         "outro.tmp1"}));
}

}  // namespace
}  // namespace tarvik::base
