#include "model/trava_sat.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/file_lock.h"
#include "testutil/paths.h"

namespace tarvik::model {
namespace {

TEST(TTravaSAT, HeldItKeepsOutThisProcessAndAnother) {
  testutil::TempDir pasta;
  TTravaSAT trava(pasta.path());
  EXPECT_EQ(trava.Arquivo(), pasta / "TarvikSAT.lock");
  std::unique_lock<TTravaSAT> dispositivo(trava);

  // Another request of the service.
  std::thread([&] { EXPECT_FALSE(trava.try_lock()); }).join();
  // Another process (the tool) takes the installation's file.
  std::error_code erro;
  EXPECT_FALSE(platform::FileLock::TryAcquire(trava.Arquivo(), erro));
  TTravaSAT outro_processo(pasta.path());
  EXPECT_FALSE(outro_processo.try_lock());

  dispositivo.unlock();
  EXPECT_TRUE(platform::FileLock::TryAcquire(trava.Arquivo(), erro)) << erro.message();
  std::thread([&] {
    ASSERT_TRUE(trava.try_lock());
    trava.unlock();
  }).join();
}

TEST(TTravaSAT, AnIssueWaitsForTheToolAndTakesTheDeviceAfterIt) {
  testutil::TempDir pasta;
  TTravaSAT servico(pasta.path());
  std::error_code erro;
  std::unique_ptr<platform::FileLock> ferramenta =
      platform::FileLock::Acquire(pasta / TTravaSAT::kArquivo, erro);
  ASSERT_TRUE(ferramenta) << erro.message();
  std::atomic<bool> ferramenta_terminou = false;
  std::thread fim([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ferramenta_terminou = true;
    ferramenta.reset();
  });
  {
    std::lock_guard emissao(servico);
    EXPECT_TRUE(ferramenta_terminou);
  }
  fim.join();
}

TEST(TTravaSAT, ALockFileThatCannotBeOpenedFailsHoldingNothing) {
  testutil::TempDir pasta;
  TTravaSAT trava(pasta / "não existe");
  EXPECT_THROW(trava.lock(), std::runtime_error);
  EXPECT_THROW(trava.try_lock(), std::runtime_error);
  // The mutex was let go: another thread takes it and fails on the file in turn (a
  // mutex still held would make try_lock answer false).
  std::thread([&] {
    try {
      trava.try_lock();
      ADD_FAILURE() << "locked without its file";
    } catch (const std::runtime_error& erro) {
      EXPECT_NE(std::string(erro.what()).find("TarvikSAT.lock"), std::string::npos);
    }
  }).join();
}

}  // namespace
}  // namespace tarvik::model
