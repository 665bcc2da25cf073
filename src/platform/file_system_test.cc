/*
 * Exercises File and its helpers on a temporary folder. It writes a new file and puts it in place
 * of an old one, then checks the errors for taken and missing names and the file size. It also
 * checks the identity, which changes when a file is replaced.
 */
#include "platform/file_system.h"

#include <gtest/gtest.h>

#include "testutil/paths.h"

namespace tarvik::platform {
namespace {

namespace fs = std::filesystem;

std::string read_all(const fs::path& path) {
  std::error_code error;
  std::unique_ptr<File> file = File::OpenForReading(path, error);
  EXPECT_TRUE(file) << error.message();
  if (!file) return "";
  std::string bytes;
  char buffer[3];  // smaller than the file: several reads
  while (size_t n = file->Read(buffer, sizeof buffer, error)) bytes.append(buffer, n);
  // Read gives 0 both at the end and on failure; this check tells the two apart.
  EXPECT_FALSE(error) << error.message();
  return bytes;
}

TEST(File, ANewFileIsWrittenFlushedAndGivenTheTargetsName) {
  testutil::TempDir folder;
  const fs::path target = folder / "alvo";
  const fs::path temp = folder / "alvo.tmp1";
  testutil::write_file(target, "anterior");
  std::error_code error;
  // Asking 0666 shows whether a usual 022 mask narrowed the permissions.
  std::unique_ptr<File> file = File::CreateNew(temp, fs::perms(0666), error);
  ASSERT_TRUE(file) << error.message();
  // The creation mask does not narrow the permissions asked for.
  EXPECT_EQ(fs::status(temp).permissions(), fs::perms(0666));
  file->Write("novo conteúdo", error);
  EXPECT_FALSE(error) << error.message();
  file->FlushAndClose(error);
  EXPECT_FALSE(error) << error.message();
  // The durable sequence: written, flushed and closed, renamed over the target, then the folder
  // flushed.
  ReplaceFile(temp, target, error);
  EXPECT_FALSE(error) << error.message();
  FlushFolder(folder.path(), error);
  EXPECT_FALSE(error) << error.message();
  EXPECT_FALSE(fs::exists(temp));
  EXPECT_EQ(read_all(target), "novo conteúdo");
}

TEST(File, ANameTakenOrMissingIsTold) {
  testutil::TempDir folder;
  testutil::write_file(folder / "existe", "x");
  std::error_code error;
  EXPECT_FALSE(File::CreateNew(folder / "existe", fs::perms(0644), error));
  EXPECT_EQ(error, std::errc::file_exists);
  EXPECT_FALSE(File::OpenForReading(folder / "falta", error));
  EXPECT_EQ(error, std::errc::no_such_file_or_directory);
  FlushFolder(folder / "falta", error);
  EXPECT_EQ(error, std::errc::no_such_file_or_directory);
  // Renaming a missing file fails and leaves the target's bytes as they were.
  ReplaceFile(folder / "falta", folder / "existe", error);
  EXPECT_EQ(error, std::errc::no_such_file_or_directory);
  EXPECT_EQ(read_all(folder / "existe"), "x");
}

TEST(File, TheSizeIsTheFilesAndAnEmptyFolderPathIsTheCurrentOne) {
  testutil::TempDir folder;
  testutil::write_file(folder / "cinco", "12345");
  std::error_code error;
  std::unique_ptr<File> file = File::OpenForReading(folder / "cinco", error);
  ASSERT_TRUE(file) << error.message();
  EXPECT_EQ(file->Size(), 5u);
  FlushFolder("", error);
  EXPECT_FALSE(error) << error.message();
}

TEST(File, TheIdentityChangesWithTheFileAndNotWithoutIt) {
  testutil::TempDir folder;
  const fs::path path = folder / "tabela com espaço.csv";
  testutil::write_file(path, "12345");
  std::error_code error;
  const FileIdentity first = IdentifyFile(path, error);
  ASSERT_FALSE(error) << error.message();
  EXPECT_EQ(first.Size, 5u);
  EXPECT_NE(first.Inode, 0u);
  // A second look at the unchanged file gives an equal identity, all four fields.
  EXPECT_EQ(IdentifyFile(path, error), first);
  // A file put in its place by a rename is another file, even with the same bytes and time.
  testutil::write_file(folder / "novo", "12345");
  // The new file has the same size and the same time as the old one, so only the inode tells them
  // apart.
  fs::last_write_time(folder / "novo", fs::last_write_time(path));
  ReplaceFile(folder / "novo", path, error);
  const FileIdentity replaced = IdentifyFile(path, error);
  EXPECT_NE(replaced.Inode, first.Inode);
#ifndef _WIN32  // the mingw library sets modification times to the second only
  EXPECT_EQ(replaced.ModifiedNs, first.ModifiedNs);
#endif
  // A missing file gives the zeroed identity along with the error.
  EXPECT_EQ(IdentifyFile(folder / "falta", error), FileIdentity());
  EXPECT_EQ(error, std::errc::no_such_file_or_directory);
}

}  // namespace
}  // namespace tarvik::platform
