// The fault settings, the busy answer, lost-answer recovery and the state folder
// shared by threads and processes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <set>
#include <sstream>
#include <thread>

#include "emulator_fixture.h"

namespace satemu::test {
namespace {

// True when /proc/locks lists a flock on the file.
bool Locked(const std::filesystem::path& file) {
  // Looks up the file's inode in the kernel's lock list, so a test can see that another thread
  // holds the lock without trying to take it.
  struct stat st {};
  if (stat(file.c_str(), &st) != 0) return false;
  std::istringstream locks(ReadFile("/proc/locks"));
  // The leading colon and trailing space bound the inode number, so inode 12 does not match an
  // entry for 123; the space appended to each line lets an inode at the end of a line match too.
  std::string inode = ":" + std::to_string(st.st_ino) + " ";
  for (std::string line; std::getline(locks, line);) {
    if (line.find("FLOCK") != std::string::npos && (line + " ").find(inode) != std::string::npos) {
      return true;
    }
  }
  return false;
}

// One item of 5.00 against the default payment of 1000.00, a sale that issues when no fault is
// armed.
SaleInput SmallSale() {
  SaleInput sale;
  sale.items = {Item("1.0000", "5.00", "", "5.00")};
  return sale;
}

// Each key set to "1" must spoil only the next call, sent as session 42, and leave the following
// call, session 44, answered normally.
TEST(Faults, EachSettingGivesTheAnswerItNames) {
  struct Case {
    const char* key;
    std::function<void(const std::string&)> check;
  } cases[] = {
      {"Ocupado",
       [](const std::string& a) {
         EXPECT_EQ(a, "000042|06098|0000|SAT em processamento. Tente novamente.||");
       }},
      {"ErroDesconhecido", [](const std::string& a) { EXPECT_EQ(Fields(a).at(1), "06099"); }},
      {"OutraSessao",
       [](const std::string& a) {
         // The answer carries session 43 instead of the 42 that was sent.
         EXPECT_EQ(Fields(a).at(0), "000043");
         EXPECT_EQ(Fields(a).at(1), "06000");
       }},
      {"RespostaVazia", [](const std::string& a) { EXPECT_EQ(a, ""); }},
      {"RespostaInvalida",
       [](const std::string& a) {
         EXPECT_FALSE(a.empty());
         EXPECT_EQ(a.find('|'), std::string::npos);
       }},
      {"Base64Truncado",
       [](const std::string& a) {
         std::vector<std::string> f = Fields(a);
         ASSERT_EQ(f.size(), 12u);
         EXPECT_EQ(f[1], "06000");
         // A base64 text whose length is not a multiple of 4 cannot decode, so DecodeBase64
         // returns empty.
         EXPECT_NE(f[6].size() % 4, 0u);
         EXPECT_EQ(DecodeBase64(f[6]), "");
       }},
      {"RespostaPerdida", [](const std::string& a) { EXPECT_EQ(a, ""); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    // A fresh Emulator per case, so a fault left armed by one key cannot reach the next.
    Emulator emulator;
    emulator.Set("Falhas", c.key, "1");
    c.check(emulator.EnviarDadosVenda(42, SmallSale().xml()));
    // One call only: the next one is normal again.
    std::vector<std::string> next = Fields(emulator.EnviarDadosVenda(44, SmallSale().xml()));
    EXPECT_EQ(next.at(0), "000044");
    EXPECT_EQ(next.at(1), "06000");
  }
}

TEST(Faults, CountsCommandFilterAndRearming) {
  Emulator emulator;
  emulator.Set("Falhas", "Comandos", "EnviarDadosVenda");
  emulator.Set("Falhas", "Ocupado", "2");
  // With Comandos naming one export, other commands are answered normally and do not use up the
  // count of 2.
  EXPECT_EQ(Fields(emulator.ConsultarSAT(1)).at(1), "08000");  // not a filtered command
  EXPECT_EQ(Fields(emulator.EnviarDadosVenda(2, SmallSale().xml())).at(1), "06098");
  EXPECT_EQ(Fields(emulator.EnviarDadosVenda(3, SmallSale().xml())).at(1), "06098");
  EXPECT_EQ(Fields(emulator.EnviarDadosVenda(4, SmallSale().xml())).at(1), "06000");
  // Sessions 2 and 3 used the count of 2, so session 4 was normal; setting 1 makes session 5 busy
  // again.
  emulator.Set("Falhas", "Ocupado", "1");  // a new value arms the fault again
  EXPECT_EQ(Fields(emulator.EnviarDadosVenda(5, SmallSale().xml())).at(1), "06098");
  emulator.Set("Falhas", "Ocupado", "-1");  // every call
  // With -1 the fault never runs out: sessions 6, 7 and 8 are all busy.
  for (int s = 6; s < 9; ++s) {
    EXPECT_EQ(Fields(emulator.EnviarDadosVenda(s, SmallSale().xml())).at(1), "06098");
  }
}

TEST(Faults, DelayHoldsTheDeviceAndASecondCallIsBusy) {
  Emulator emulator;
  emulator.Set("Falhas", "AtrasoMs", "400");
  std::string first;
  auto start = std::chrono::steady_clock::now();
  // The first call runs on its own thread and holds the device for the 400 ms delay.
  std::thread caller([&] { first = emulator.EnviarDadosVenda(1, SmallSale().xml()); });
  // Wait until the first call holds the device (without touching its lock).
  while (!Locked(emulator.state_dir() / "trava")) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // The second caller is answered at once with its own session 000002 and the busy code 08098.
  EXPECT_EQ(emulator.ConsultarSAT(2), "000002|08098|0000|SAT em processamento. Tente novamente.||");
  caller.join();
  // Time measured from before the thread started must cover at least the configured delay.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(400));
  EXPECT_EQ(Fields(first).at(1), "06000");
}

TEST(Faults, LostAnswerIsRecoveredBySessionQuery) {
  Emulator emulator;
  emulator.Set("Falhas", "Comandos", "EnviarDadosVenda");
  emulator.Set("Falhas", "RespostaPerdida", "1");
  EXPECT_EQ(Fields(emulator.ConsultarSAT(100)).at(1), "08000");
  // The answer is lost on the way back, though the sale is recorded.
  EXPECT_EQ(emulator.EnviarDadosVenda(101, SmallSale().xml()), "");
  // Session 102 asks for the stored answer of session 101, which comes back whole, with 101's own
  // number and its coupon.
  std::vector<std::string> recovered = Fields(emulator.ConsultarNumeroSessao(102, 101));
  ASSERT_EQ(recovered.size(), 12u);
  EXPECT_EQ(recovered[0], "000101");
  EXPECT_EQ(recovered[1], "06000");
  EXPECT_EQ(ElementText(DecodeBase64(recovered[6]), "nCFe"), "000001");
  // The coupon was issued: the next sale gets the next number.
  std::vector<std::string> next = Fields(emulator.EnviarDadosVenda(103, SmallSale().xml()));
  EXPECT_EQ(ElementText(DecodeBase64(next.at(6)), "nCFe"), "000002");
  // After sale 103 the last fiscal session is 103, so both queries must return the same stored
  // answer.
  EXPECT_EQ(emulator.ConsultarUltimaSessaoFiscal(104), emulator.ConsultarNumeroSessao(105, 103));
}

// The library hangs or aborts inside the call after the device issued the coupon:
// a process that loads it (as the service's worker does) is lost, the coupon not.
TEST(Faults, HangAndAbortComeAfterTheDeviceDidItsWork) {
  struct {
    const char* key;
    bool hangs;
  } cases[] = {{"Travar", true}, {"Abortar", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    Emulator emulator;
    emulator.Set("Falhas", "Comandos", "EnviarDadosVenda");
    emulator.Set("Falhas", c.key, "1");
    EXPECT_EQ(Fields(emulator.ConsultarSAT(300)).at(1), "08000");  // not a filtered command
    // The sale runs in a child process, so a hang or abort loses only the child; the parent keeps
    // its loaded library and the same state folder.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      emulator.EnviarDadosVenda(301, SmallSale().xml());
      _exit(0);  // the call returned: the test sees a normal exit
    }
    int status = 0;
    // A hang is judged after 1 s of the child still running; an abort is given up to 20 s to
    // arrive.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(c.hangs ? 1 : 20);
    while (waitpid(child, &status, WNOHANG) == 0 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (c.hangs) {
      // A child still running at the deadline means the call hung; it is killed and reaped so no
      // zombie is left.
      EXPECT_EQ(waitpid(child, &status, WNOHANG), 0) << "the call returned";
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
    } else {
      // The abort case must end by SIGABRT, not by the _exit(0) that follows a call that returned.
      ASSERT_TRUE(WIFSIGNALED(status)) << status;
      EXPECT_EQ(WTERMSIG(status), SIGABRT);
    }
    // The parent never sent session 301, yet finds its answer with coupon 000001 through the
    // shared state folder.
    std::vector<std::string> recovered = Fields(emulator.ConsultarNumeroSessao(302, 301));
    ASSERT_EQ(recovered.size(), 12u);
    EXPECT_EQ(recovered[1], "06000");
    EXPECT_EQ(ElementText(DecodeBase64(recovered[6]), "nCFe"), "000001");
    // Counted like the others: the next sale answers.
    EXPECT_EQ(Fields(emulator.EnviarDadosVenda(303, SmallSale().xml())).at(1), "06000");
  }
}

TEST(State, KeepsTheLast100SessionsAcrossRestarts) {
  Emulator emulator;
  // 101 sessions against a limit of 100 push session 1 out.
  for (int s = 1; s <= 101; ++s) EXPECT_EQ(Fields(emulator.ConsultarSAT(s)).at(1), "08000");
  // Reload unloads and reopens the library, so the sessions must come back from the state folder.
  emulator.Reload();
  // An unknown session is answered under the asking session's number, 500, with code 11003.
  EXPECT_EQ(emulator.ConsultarNumeroSessao(500, 1), "000500|11003|Sessão não existe.||");
  EXPECT_EQ(emulator.ConsultarNumeroSessao(501, 2), "000002|08000|SAT em operação.||");
  EXPECT_EQ(emulator.ConsultarNumeroSessao(502, 101), "000101|08000|SAT em operação.||");
}

TEST(State, AnIssueThatCannotBeKeptIsNotHandedOut) {
  Emulator emulator;
  EXPECT_EQ(Fields(emulator.ConsultarSAT(1)).at(1), "08000");
  // A folder where the new state file would be written makes the write fail.
  std::filesystem::create_directory(emulator.state_dir() / "estado.txt.tmp");
  // The failed write turns the sale into 06099 rather than a handed-out coupon.
  EXPECT_EQ(Fields(emulator.EnviarDadosVenda(2, SmallSale().xml())).at(1), "06099");
  std::filesystem::remove(emulator.state_dir() / "estado.txt.tmp");
  std::vector<std::string> issued = Fields(emulator.EnviarDadosVenda(3, SmallSale().xml()));
  ASSERT_EQ(issued.at(1), "06000");
  // Number 000001 on the next sale shows that the refused issue used up no number.
  EXPECT_EQ(ElementText(DecodeBase64(issued[6]), "nCFe"), "000001");
}

TEST(State, TwoProcessesShareOneDeviceWithoutRepeatingNumbers) {
  Emulator emulator;
  const int kSales = 15;
  auto issue_all = [&](int first_session) {
    std::vector<std::string> numbers;
    for (int i = 0; i < kSales; ++i) {
      std::vector<std::string> f;
      do {  // a busy device is asked again, as an application does
        f = Fields(emulator.EnviarDadosVenda(first_session + i, SmallSale().xml()));
      } while (f.at(1) == "06098");
      // Only issued sales are recorded, so a rejection would show up as a short count.
      if (f.at(1) == "06000") numbers.push_back(ElementText(DecodeBase64(f[6]), "nCFe"));
    }
    return numbers;
  };
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::string list;
    // The child issues on sessions 1000 to 1014 and the parent on 2000 to 2014, both against the
    // same state folder.
    for (const std::string& n : issue_all(1000)) list += n + "\n";
    // The child's numbers reach the parent through a file, one per line, since the two processes
    // share no memory.
    WriteFile(emulator.dir() / "filho.txt", list);
    _exit(0);
  }
  std::vector<std::string> mine = issue_all(2000);
  int status = 0;
  // Waiting first makes sure the child's file is complete before it is read.
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  std::set<std::string> all(mine.begin(), mine.end());
  std::istringstream theirs(ReadFile(emulator.dir() / "filho.txt"));
  size_t count = mine.size();
  for (std::string n; std::getline(theirs, n); ++count) all.insert(n);
  EXPECT_EQ(count, 2u * kSales);
  EXPECT_EQ(all.size(), 2u * kSales);
  // Thirty distinct six-digit numbers with 000030 the largest means 000001 to 000030 were each
  // issued once, with no gap and no repeat.
  EXPECT_EQ(*all.rbegin(), "000030");
}

}  // namespace
}  // namespace satemu::test
