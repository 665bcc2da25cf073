/*
 * Checks FileLock within one process. A second holder is refused by TryAcquire without an error
 * and waits in Acquire until the first lets go. A missing folder is an error from both calls.
 */
#include "platform/file_lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "testutil/paths.h"

namespace tarvik::platform {
namespace {

TEST(FileLock, AnotherHolderWaitsUntilTheFirstLetsGo) {
  testutil::TempDir pasta;
  // The path has non-ASCII letters and a space in a folder name.
  const std::filesystem::path arquivo = pasta / "Instalação da loja" / "trava";
  std::filesystem::create_directories(arquivo.parent_path());
  std::error_code erro;
  std::unique_ptr<FileLock> primeiro = FileLock::Acquire(arquivo, erro);
  ASSERT_TRUE(primeiro) << erro.message();
  EXPECT_TRUE(std::filesystem::exists(arquivo));

  // A second holder in this very process is refused, as another process would be.
  EXPECT_FALSE(FileLock::TryAcquire(arquivo, erro));
  // Refusal because another holder has the lock leaves `error` clear.
  EXPECT_FALSE(erro) << erro.message();

  std::atomic<bool> liberado = false;
  std::thread dono([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Set before the release, so the waiting Acquire can only return after it is true.
    liberado = true;
    primeiro.reset();
  });
  std::unique_ptr<FileLock> segundo = FileLock::Acquire(arquivo, erro);
  EXPECT_TRUE(liberado);  // it waited for the first to go
  ASSERT_TRUE(segundo) << erro.message();
  dono.join();
  segundo.reset();
  // With both holders gone the lock is free again; this new holder is dropped at once.
  EXPECT_TRUE(FileLock::TryAcquire(arquivo, erro));
}

TEST(FileLock, AFileThatCannotBeOpenedIsAnError) {
  testutil::TempDir pasta;
  std::error_code erro;
  EXPECT_FALSE(FileLock::Acquire(pasta / "falta" / "trava", erro));
  EXPECT_EQ(erro, std::errc::no_such_file_or_directory);
  EXPECT_FALSE(FileLock::TryAcquire(pasta / "falta" / "trava", erro));
  EXPECT_EQ(erro, std::errc::no_such_file_or_directory);
}

}  // namespace
}  // namespace tarvik::platform
