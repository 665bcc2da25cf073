// GET /Atualizar of the service binary itself, installed in a temporary folder, against
// the real FTP server; the service listens on the test port ([Servidor] Porta:
// $TARVIK_TEST_PORT, else 9000).
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <future>
#include <thread>

#include "testutil/firebird.h"
#include "testutil/ftp.h"
#include "testutil/instalacao.h"
#include "testutil/paths.h"
#include "testutil/process.h"
#include "update/file_digest.h"

namespace tarvik {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testutil::ChildProcess;
using testutil::Instalacao;

// Appended to the original executable, this yields a file with different bytes and a different
// digest. The success tests expect that file to still start and run as the service.
constexpr char kMarker[] = "\n# versão nova\n";

// Ids of the processes whose executable is `executable`.
std::vector<pid_t> processes_running(const fs::path& executable) {
  // Scans /proc for processes. Entries that are not processes, or whose exe link cannot be read,
  // set the error and are skipped.
  std::vector<pid_t> pids;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    std::error_code error;
    fs::path exe = fs::read_symlink(entry.path() / "exe", error);
    // stoi is called only once the exe link has matched, so non-numeric /proc entries never reach
    // it.
    if (!error && exe == executable) pids.push_back(std::stoi(entry.path().filename()));
  }
  return pids;
}

// A raw socket is used so the test can tell whether the service closed the connection and when the
// first bytes arrived.
struct RawAnswer {
  std::string text;
  bool closed = false;  // the service closed the connection after the answer
  std::chrono::steady_clock::time_point arrived;  // of the answer's first bytes
};

// One keep-alive GET on the test port; reads until the connection closes or 15 s pass.
RawAnswer raw_get(const std::string& path) {
  RawAnswer answer;
  // If connect or write fails, an empty answer is returned with closed false and no arrival time
  // set.
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(Instalacao::PortaPadrao()));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return answer;
  }
  // HTTP/1.1 without a Connection: close header keeps the connection alive by default, so closed
  // being true shows that the service chose to close it.
  std::string request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  if (write(fd, request.data(), request.size()) != static_cast<ssize_t>(request.size())) {
    close(fd);
    return answer;
  }
  auto deadline = std::chrono::steady_clock::now() + 15s;
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd ready{fd, POLLIN, 0};
    // The 100 ms poll bounds how long the loop waits before it checks the deadline again; a
    // timeout or an interrupted poll just loops.
    if (poll(&ready, 1, 100) <= 0) continue;
    char buffer[4096];
    ssize_t n = read(fd, buffer, sizeof buffer);
    // A read of 0 means the peer closed the connection; a read error is treated the same way.
    if (n <= 0) {
      answer.closed = true;
      break;
    }
    // Only the first chunk stamps arrived; the handover test measures the takeover time from this
    // moment.
    if (answer.text.empty()) answer.arrived = std::chrono::steady_clock::now();
    answer.text.append(buffer, static_cast<size_t>(n));
  }
  close(fd);
  return answer;
}

// Listens on a loopback port and never accepts: an FTP server that never greets.
class SilentServer {
 public:
  // The zeroed address has port 0, so the kernel picks a free port and getsockname reads it back.
  // The kernel completes connections into the backlog of 5, so a client connects but never
  // receives a greeting.
  SilentServer() {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(fd_, 5);
    socklen_t size = sizeof address;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
  }
  ~SilentServer() { Close(); }
  int port() const { return port_; }
  // Waiting connections are reset.
  void Close() {
    // Setting fd_ to -1 makes a second Close, or the destructor after an explicit Close, do
    // nothing.
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// The service installed as "<temp>/Instalação Tarvik/TARVIK/tarvik", run from a
// working folder of its own.
class SelfUpdateTest : public testing::Test {
 protected:
  // The binary is copied into folders whose names have an accent and blanks, and mode 0755 lets it
  // be executed. original_ keeps its bytes for later comparisons. The served file is removed so
  // every test starts with nothing on the FTP server.
  void SetUp() override {
    TARVIK_REQUIRE_FTP();
    ftp_ = *testutil::TestFtp();
    fs::create_directories(install_);
    fs::create_directories(working_);
    fs::copy_file(testutil::service_binary(), executable_);
    fs::permissions(executable_, fs::perms(0755));
    original_ = testutil::read_file(executable_);
    fs::remove(ftp_.Root / "tarvik");
  }

  void TearDown() override {
    // Processes started by an update are found through /proc by executable path, under both the
    // current and the previous name, because service_ holds only the first child.
    service_.reset();
    // The executables started by an update are ours to end.
    for (const fs::path& path : {executable_, previous_})
      for (pid_t pid : processes_running(path)) kill(pid, SIGKILL);
  }

  // The update section comes first, then [Servidor] with the test port. A Firebird section is
  // added only when a test database is configured.
  void WriteIni(const std::string& update_section) {
    std::string ini = update_section +
                      "[Servidor]\r\nPorta=" + std::to_string(Instalacao::PortaPadrao()) + "\r\n";
    if (auto firebird = testutil::TestFirebird()) ini += firebird->IniSection();
    testutil::write_file(working_ / "DudezeRuduz.ini", ini);
  }

  void Serve(const std::string& bytes) { testutil::write_file(ftp_.Root / "tarvik", bytes); }

  // The file is written to folder_, outside install_, so computing a digest never changes what
  // InstallFolder lists.
  std::string Sha256Of(const std::string& bytes) {
    testutil::write_file(folder_ / "digest", bytes);
    return update::FileSha256(folder_ / "digest");
  }

  void Start(const std::vector<std::string>& environment = {}) {
    service_ = std::make_unique<ChildProcess>(executable_, std::vector<std::string>{}, working_,
                                              testutil::StandardError::kMerged, environment);
    // If the service does not answer within 5 s, the test fails with whatever the service printed
    // to its console.
    ASSERT_TRUE(WaitForAnswer(5s)) << service_->ReadOutput(0ms);
  }

  // Whether the service answers GET /Sat/ConexaoBD within `timeout`.
  static bool WaitForAnswer(std::chrono::milliseconds timeout) {
    httplib::Client client("127.0.0.1", Instalacao::PortaPadrao());
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
      // Any HTTP response counts as an answer; the status is not checked, only that the request
      // got a result.
      if (client.Get("/Sat/ConexaoBD")) return true;
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }

  static httplib::Result Update() {
    httplib::Client client("127.0.0.1", Instalacao::PortaPadrao());
    // The 90 s read timeout leaves room for the FTP download that happens inside the request.
    client.set_read_timeout(90, 0);
    return client.Get("/Atualizar");
  }

  std::vector<std::string> InstallFolder() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(install_))
      names.push_back(entry.path().filename());
    // Sorting makes the comparison with the expected name lists independent of directory order.
    std::sort(names.begin(), names.end());
    return names;
  }

  testutil::TempDir folder_;
  fs::path install_ = folder_ / "Instalação Tarvik" / "TARVIK";
  fs::path working_ = folder_ / "pasta de trabalho";
  fs::path executable_ = install_ / "tarvik";
  // After a successful update the tests expect the replaced executable to be kept under this name.
  fs::path previous_ = install_ / "tarvik2";
  testutil::FtpServer ftp_;
  std::string original_;
  std::unique_ptr<ChildProcess> service_;
};

// A single service runs all the cases, and the INI is rewritten before each request, so every
// /Atualizar must read the settings anew. After the first case the leftover .tmp file must be
// gone, since only "tarvik" may remain.
TEST_F(SelfUpdateTest, FailuresLeaveThePreviousExecutableAndTheServiceAnswering) {
  std::string updated = original_ + kMarker;
  std::string not_a_program = "isto não é um executável\n";
  testutil::FtpServer down = ftp_, wrong_login = ftp_;
  down.Host = "127.0.0.1:1";
  wrong_login.Password += "x";
  struct Case {
    const char* name;
    std::string ini;
    std::optional<std::string> served;  // nullopt: no file on the server
    const char* answer;
  } cases[] = {
      {"server unreachable", down.IniSection(Sha256Of(updated)), updated,
       "Erro ao conectar no FTP"},
      {"login refused", wrong_login.IniSection(Sha256Of(updated)), updated,
       "Erro ao conectar no FTP"},
      {"no settings", "", updated, "Erro ao conectar no FTP"},
      {"remote file missing", ftp_.IniSection(Sha256Of(updated)), std::nullopt,
       "Erro ao baixar arquivo via FTP"},
      {"digest differs", ftp_.IniSection(Sha256Of(original_)), updated,
       "O executável baixado não confere com o SHA256 configurado; atualização cancelada"},
      {"digest empty", ftp_.IniSection(""), updated,
       "O executável baixado não confere com o SHA256 configurado; atualização cancelada"},
      {"verified but not a program", ftp_.IniSection(Sha256Of(not_a_program)), not_a_program,
       "Não foi possível executar a aplicação."},
  };
  // Left by an update that was cut short; the next one clears it.
  testutil::write_file(install_ / "tarvik.tmp4242", "parte de um download interrompido");
  // The service starts with no update settings at all.
  WriteIni("");
  Start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteIni(c.ini);
    // The served file is removed before each case, so "remote file missing" finds nothing and the
    // other cases see only their own bytes.
    fs::remove(ftp_.Root / "tarvik");
    if (c.served) Serve(*c.served);
    auto result = Update();
    ASSERT_TRUE(result) << httplib::to_string(result.error());
    EXPECT_EQ(result->status, 500);
    EXPECT_EQ(result->body, c.answer);
    EXPECT_TRUE(testutil::read_file(executable_) == original_);
    EXPECT_EQ(InstallFolder(), std::vector<std::string>{"tarvik"});
    EXPECT_TRUE(service_->Running());
    EXPECT_TRUE(httplib::Client("127.0.0.1", Instalacao::PortaPadrao()).Get("/Sat/ConexaoBD"));
  }
  // Nothing of the settings reaches the console.
  std::string console = service_->ReadOutput(0ms);
  EXPECT_EQ(console.find(ftp_.Password), std::string::npos) << console;
  // The digest is hex text taken from the INI, and it must not reach the console either.
  EXPECT_EQ(console.find(Sha256Of(updated)), std::string::npos) << console;
}

TEST_F(SelfUpdateTest, ASecondUpdateWhileOneRunsIsRefused) {
  SilentServer silent;
  testutil::FtpServer never_greets = ftp_;
  never_greets.Host = "127.0.0.1:" + std::to_string(silent.port());
  // The INI points at a port that accepts connections but never sends a greeting, so the first
  // update hangs while connecting.
  WriteIni(never_greets.IniSection(Sha256Of(original_)));
  Start();
  auto first = std::async(std::launch::async, Update);
  // The one-second pause gives the first request time to reach that wait before the second request
  // is sent.
  std::this_thread::sleep_for(1s);  // the first one waits for the server's greeting
  auto second = Update();
  ASSERT_TRUE(second);
  EXPECT_EQ(second->status, 500);
  EXPECT_EQ(second->body, "Atualização já em andamento");
  // Closing the listener resets the waiting connection, so the first update fails with the connect
  // error.
  silent.Close();
  auto first_result = first.get();
  ASSERT_TRUE(first_result);
  EXPECT_EQ(first_result->status, 500);
  EXPECT_EQ(first_result->body, "Erro ao conectar no FTP");
  // Once it has failed, the next update runs again.
  WriteIni(ftp_.IniSection(Sha256Of(original_)));
  auto third = Update();
  ASSERT_TRUE(third);
  // The server is reachable, but SetUp removed the served file, so this third update fails at the
  // download.
  EXPECT_EQ(third->body, "Erro ao baixar arquivo via FTP");
  EXPECT_TRUE(testutil::read_file(executable_) == original_);
}

TEST_F(SelfUpdateTest, SuccessHandsThePortOverToTheNewExecutable) {
  std::string updated = original_ + kMarker;
  Serve(updated);
  std::string digest = Sha256Of(updated);
  // The digest is written in upper case, so the service has to compare digests without regard to
  // letter case.
  std::transform(digest.begin(), digest.end(), digest.begin(), ::toupper);
  WriteIni(ftp_.IniSection(digest));
  Start();
  ASSERT_FALSE(fs::exists(previous_));

  // Asked with HEAD, the same update runs nothing: it would have answered only once the
  // executable was replaced.
  auto head = httplib::Client("127.0.0.1", Instalacao::PortaPadrao()).Head("/Atualizar");
  ASSERT_TRUE(head);
  // HEAD is refused with 405 and must leave the executable, the folder and the service untouched.
  EXPECT_EQ(head->status, 405);
  EXPECT_TRUE(testutil::read_file(executable_) == original_);
  EXPECT_EQ(InstallFolder(), std::vector<std::string>{"tarvik"});
  EXPECT_TRUE(service_->Running());

  RawAnswer answer = raw_get("/Atualizar");
  // rfind with position 0 tests whether the answer starts with the 201 status line.
  EXPECT_EQ(answer.text.rfind("HTTP/1.1 201 ", 0), 0u) << answer.text;
  EXPECT_NE(answer.text.find("\r\n\r\n{\"Status\":\"Atualizado\"}"), std::string::npos);
  EXPECT_TRUE(answer.closed);
  // The old process must answer, close the connection and exit with code 0 within 5 s.
  EXPECT_EQ(service_->Wait(5s), 0);

  // The new process found the port answering, waited through the start-up pause and
  // then took the port over.
  ASSERT_TRUE(WaitForAnswer(20s));
  auto taken_over = std::chrono::steady_clock::now() - answer.arrived;
  // Measured from the answer's first bytes, the new process must take over the port no sooner than
  // 6 s and no later than 12 s.
  EXPECT_GE(taken_over, 6s);
  EXPECT_LE(taken_over, 12s);
  std::vector<pid_t> running = processes_running(executable_);
  ASSERT_EQ(running.size(), 1u);
  fs::path image = "/proc/" + std::to_string(running[0]) + "/exe";
  // Hashing the running image through /proc shows that the new bytes are what runs, not only that
  // the file on disk changed.
  EXPECT_EQ(update::FileSha256(image), Sha256Of(updated));
  // The new process keeps the same working folder, so it reads the same INI.
  EXPECT_EQ(fs::read_symlink("/proc/" + std::to_string(running[0]) + "/cwd"), working_);
  EXPECT_TRUE(testutil::read_file(executable_) == updated);
  EXPECT_TRUE(testutil::read_file(previous_) == original_);
  EXPECT_EQ(InstallFolder(), (std::vector<std::string>{"tarvik", "tarvik2"}));
}

TEST_F(SelfUpdateTest, UnderSystemdTheProcessEndsAndTheRestartRunsTheNewExecutable) {
  std::string updated = original_ + kMarker;
  Serve(updated);
  // previous_ already holds other content, so the check below shows it is overwritten with the
  // original executable.
  testutil::write_file(previous_, "uma versão mais antiga");
  WriteIni(ftp_.IniSection(Sha256Of(updated)));
  Start({"TARVIK_SUPERVISOR=systemd"});

  RawAnswer answer = raw_get("/Atualizar");
  EXPECT_NE(answer.text.find("{\"Status\":\"Atualizado\"}"), std::string::npos) << answer.text;
  EXPECT_TRUE(answer.closed);
  // Exit code 0 and nothing started: the unit's restart starts the new executable.
  EXPECT_EQ(service_->Wait(5s), 0);
  // The 500 ms pause gives any process the update might have started time to appear in /proc.
  std::this_thread::sleep_for(500ms);
  EXPECT_TRUE(processes_running(executable_).empty());
  EXPECT_TRUE(testutil::read_file(executable_) == updated);
  EXPECT_TRUE(testutil::read_file(previous_) == original_);

  // As systemd restarts it: the port is free, no pause.
  auto restarted = std::chrono::steady_clock::now();
  Start({"TARVIK_SUPERVISOR=systemd"});
  // With the port free there is no pause, in contrast with the 6 s minimum of the handover test.
  EXPECT_LT(std::chrono::steady_clock::now() - restarted, 5s);
  std::vector<pid_t> running = processes_running(executable_);
  ASSERT_EQ(running.size(), 1u);
  EXPECT_EQ(update::FileSha256("/proc/" + std::to_string(running[0]) + "/exe"), Sha256Of(updated));
}

}  // namespace
}  // namespace tarvik
