// The service binary itself on port 9000: start-up probe, pause and listen failure,
// and the INI read from its working folder.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <thread>

#include "testutil/firebird.h"
#include "testutil/paths.h"
#include "testutil/process.h"

namespace tarvik {
namespace {

using namespace std::chrono_literals;
using testutil::ChildProcess;
using testutil::TempDir;

// Holds 0.0.0.0:9000 listening for as long as it lives.
class PortHolder {
 public:
  PortHolder() {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    int yes = 1;  // earlier tests may leave connections to 9000 in TIME_WAIT
    setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(9000);
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    bound_ = bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
             listen(fd_, 5) == 0;
  }
  ~PortHolder() { close(fd_); }
  bool bound() const { return bound_; }

 private:
  int fd_;
  bool bound_;
};

// Polls GET path on port 9000 until the service answers.
httplib::Result GetWhenUp(const std::string& path) {
  httplib::Client client("127.0.0.1", 9000);
  for (int attempt = 0; attempt < 100; ++attempt) {
    if (auto result = client.Get(path)) return result;
    std::this_thread::sleep_for(50ms);
  }
  return client.Get(path);
}

TEST(Startup, PortTakenPausesOnceThenReportsAndWaitsForALine) {
  PortHolder holder;
  ASSERT_TRUE(holder.bound()) << "port 9000 is in use by something else";
  TempDir folder;
  auto started = std::chrono::steady_clock::now();
  ChildProcess service(testutil::service_binary(), {}, folder.path());

  std::string output = service.ReadOutput(5s);
  EXPECT_EQ(output, "") << "reported before the pause ended";
  output = service.ReadOutput(4s);
  auto reported = std::chrono::steady_clock::now() - started;
  EXPECT_GE(reported, 6900ms);
  EXPECT_NE(output.find("ESocketError: "), std::string::npos) << output;
  EXPECT_NE(output.find("Address already in use"), std::string::npos) << output;
  EXPECT_TRUE(service.Running()) << "must wait for a line of input";

  service.WriteInput("\n");
  EXPECT_EQ(service.Wait(5s), 1);
}

TEST(Startup, ServesTheIniOfItsWorkingFolder) {
  TARVIK_REQUIRE_FIREBIRD();
  TempDir with_ini, without_ini;
  testutil::write_file(with_ini / "DudezeRuduz.ini", testutil::TestFirebird()->IniSection());
  {
    ChildProcess service(testutil::service_binary(), {}, with_ini.path());
    auto result = GetWhenUp("/Sat/ConexaoBD");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 201);
    EXPECT_EQ(result->body, R"({"Status":"Conectado"})");
    // The database client has been loaded, and with it its own signal handlers:
    // a stop request must still end the service.
    service.Signal(SIGTERM);
    EXPECT_EQ(service.Wait(10s), 0) << service.ReadOutput(0ms);
  }
  {
    // Started from another folder, the service does not find the file.
    ChildProcess service(testutil::service_binary(), {}, without_ini.path());
    auto result = GetWhenUp("/Sat/ConexaoSAT");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 500);
    EXPECT_EQ(result->body, "Erro ao conectar com o banco");
  }
}

}  // namespace
}  // namespace tarvik
