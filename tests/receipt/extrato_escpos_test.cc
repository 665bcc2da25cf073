// The receipt sent straight to an ESC/POS printer: a raw-TCP printer on loopback
// (tests/scripts/escpos-sink.py) or a device file, the bytes read back as the printer
// would print them and compared with the PNG output of the same coupon.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <set>
#include <thread>

#include "base/exceptions.h"
#include "cfe/cfe.h"
#include "receipt/escpos_destino.h"
#include "receipt/escpos_job.h"
#include "receipt/escpos_printer.h"
#include "receipt/pdv_sat_extrato_layout.h"
#include "testutil/cfe_fixture.h"
#include "testutil/escpos_printout.h"
#include "testutil/paths.h"
#include "testutil/process.h"
#include "testutil/receipt_probe.h"

namespace tarvik::receipt {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testutil::TempDir;

const std::string kKey = "35241260892858000130590014453640106945747522";

fs::path Example() { return testutil::fixtures_dir() / "receipt/exemplo.xml"; }

// The settings that tarvik-tool extrato uses.
void ConfigureAsTool(TPdvSATExtratoLayout& extrato, const cfe::TCFe& cfe) {
  extrato.MostraPreview = false;
  extrato.FormularioContinuo = true;
  extrato.MsgAppQRCode = TPdvSATExtratoClass::MensagemAppQRCode(cfe.ide.cUF);
}

// The sink script as a child process, listening on a free loopback port.
class EscPosSink {
 public:
  explicit EscPosSink(const std::string& mode = "pronta")
      : fChild("/usr/bin/python3",
               {(testutil::source_dir() / "tests/scripts/escpos-sink.py").string(),
                (fDir / "captura.bin").string(), "--mode", mode, "--lifetime", "120"},
               fDir.path()) {
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (fPort == 0 && std::chrono::steady_clock::now() < deadline) {
      const std::string output = fChild.ReadOutput(100ms);
      if (const auto at = output.find("porta ");
          at != std::string::npos && output.find('\n', at) != std::string::npos)
        fPort = std::stoi(output.substr(at + 6));
    }
    if (fPort == 0) throw std::runtime_error("sink did not start: " + fChild.ReadOutput(0ms));
  }

  int Port() const { return fPort; }
  std::string Address() const { return "127.0.0.1:" + std::to_string(fPort); }

  // The bytes of the connections so far, once `connections` have closed.
  std::string Captured(int connections = 1) {
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < deadline) {
      const std::string output = fChild.ReadOutput(100ms);
      int closed = 0;
      for (auto at = output.find("fechada"); at != std::string::npos;
           at = output.find("fechada", at + 1))
        ++closed;
      if (closed >= connections) return testutil::read_file(fDir / "captura.bin");
    }
    throw std::runtime_error("sink saw no end of the job: " + fChild.ReadOutput(0ms));
  }

 private:
  TempDir fDir;
  testutil::ChildProcess fChild;
  int fPort = 0;
};

// Reads a FIFO on a thread until the writer that `Finish` reports has closed it.
class FifoReader {
 public:
  explicit FifoReader(const fs::path& path, bool reads = true) {
    if (::mkfifo(path.c_str(), 0600) != 0) throw std::runtime_error("mkfifo " + path.string());
    fFd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fFd < 0) throw std::runtime_error("open " + path.string());
    if (reads) fThread = std::thread([this] { Run(); });
  }
  ~FifoReader() {
    fDone = true;
    if (fThread.joinable()) fThread.join();
    ::close(fFd);
  }
  // What was read, once the writer is done.
  std::string Finish() {
    fDone = true;
    if (fThread.joinable()) fThread.join();
    return fBytes;
  }

 private:
  void Run() {
    char buffer[65536];
    for (;;) {
      pollfd entry{fFd, POLLIN, 0};
      ::poll(&entry, 1, 50);
      const bool done = fDone;  // read before draining, so nothing written is left
      const ssize_t got = ::read(fFd, buffer, sizeof buffer);
      if (got > 0) {
        fBytes.append(buffer, std::size_t(got));
      } else if (done) {
        return;
      } else {
        std::this_thread::sleep_for(5ms);
      }
    }
  }

  int fFd = -1;
  std::atomic<bool> fDone = false;
  std::string fBytes;
  std::thread fThread;
};

// The printout of one job: status asked once, initialised once, `copies` pieces, each
// the PNG output of the same receipt at the printer's resolution, dot for dot.
void ExpectPrintoutOfPng(const std::string& bytes, const std::string& png, int copies) {
  const testutil::EscPosPrintout printout = testutil::DecodeEscPos(bytes);
  EXPECT_EQ(printout.status_queries, 2);
  EXPECT_EQ(printout.initialisations, 1);
  ASSERT_EQ(int(printout.pieces.size()), copies);
  const TMonochrome expected = testutil::MonochromeFromPng(png);
  for (const TMonochrome& piece : printout.pieces) {
    EXPECT_EQ(piece.Width, expected.Width);
    EXPECT_EQ(piece.Height, expected.Height);
    EXPECT_EQ(testutil::DifferingDots(piece, expected), 0);
  }
}

// The symbols of a printed piece, through zbarimg.
std::set<std::string> ScannedSymbols(const std::string& bytes, const TempDir& dir) {
  const testutil::EscPosPrintout printout = testutil::DecodeEscPos(bytes);
  if (printout.pieces.empty()) return {};
  testutil::WriteMonochromePng(printout.pieces.front(), dir / "impresso.png");
  return testutil::DecodeSymbols(dir / "impresso.png");
}

void ExpectKeySymbols(const std::set<std::string>& symbols) {
  EXPECT_TRUE(symbols.contains("CODE-128:" + kKey.substr(0, 22)));
  EXPECT_TRUE(symbols.contains("CODE-128:" + kKey.substr(22)));
  const bool qr = std::any_of(symbols.begin(), symbols.end(), [](const std::string& symbol) {
    return symbol.starts_with("QR-Code:") &&
           symbol.find(kKey + "|20241228083257|") != std::string::npos;
  });
  EXPECT_TRUE(qr);
  EXPECT_EQ(symbols.size(), 3u);
}

TEST(ExtratoEscPosTest, RawTcpPrintoutIsThePngAndScans) {
  EscPosSink sink;
  cfe::TCFe cfe;
  cfe.LoadFromFile(Example().string());
  TPdvSATExtratoLayout extrato;
  ConfigureAsTool(extrato, cfe);
  extrato.PictureLogo.LoadFromFile((testutil::fixtures_dir() / "receipt/logo.jpg").string());
  extrato.SetNumCopias(2);
  extrato.Impressora = "escpos:tcp://" + sink.Address();
  extrato.ImprimirExtrato(&cfe);

  const std::string bytes = sink.Captured();
  ExpectPrintoutOfPng(bytes, extrato.GerarPNG(cfe, 203), 2);
  TempDir dir;
  ExpectKeySymbols(ScannedSymbols(bytes, dir));
}

// The support tool with host:port and a resolution of its own; the printer answers no
// status query, so the job goes after the wait.
TEST(ExtratoEscPosTest, ToolPrintsToHostAndPort) {
  EscPosSink sink("muda");
  TempDir dir;
  const auto result = testutil::RunCommand(
      testutil::tool_binary(),
      {"extrato", Example().string(), "--escpos", sink.Address() + "?dpi=180"}, dir.path());
  ASSERT_EQ(result.status, 0) << result.output;

  cfe::TCFe cfe;
  cfe.LoadFromFile(Example().string());
  TPdvSATExtratoLayout extrato;
  ConfigureAsTool(extrato, cfe);
  const std::string bytes = sink.Captured();
  ExpectPrintoutOfPng(bytes, extrato.GerarPNG(cfe, 180), 1);
  ExpectKeySymbols(ScannedSymbols(bytes, dir));
}

// A device file (here a FIFO, in a folder with blanks and accents) gets the same job.
TEST(ExtratoEscPosTest, DeviceFilePrintoutIsThePng) {
  TempDir dir;
  const fs::path folder = dir / "impressora térmica";
  fs::create_directories(folder);
  FifoReader reader(folder / "lp 0");
  cfe::TCFe cfe;
  cfe.LoadFromFile(Example().string());
  TPdvSATExtratoLayout extrato;
  ConfigureAsTool(extrato, cfe);
  extrato.Impressora = "escpos:" + (folder / "lp 0").string();
  extrato.ImprimirExtrato(&cfe);
  ExpectPrintoutOfPng(reader.Finish(), extrato.GerarPNG(cfe, 203), 1);
}

// A printer that reports a fault gets no job, and the error says what is wrong.
TEST(ExtratoEscPosTest, PrinterFaultStopsThePrint) {
  const auto coupon = testutil::MakeCoupon();
  for (const auto& [mode, message] : {std::pair{"sem-papel", "impressora sem papel"},
                                      std::pair{"tampa-aberta", "impressora tampa aberta"}}) {
    SCOPED_TRACE(mode);
    EscPosSink sink(mode);
    TPdvSATExtratoLayout extrato;
    extrato.Impressora = "escpos:" + sink.Address();
    try {
      extrato.ImprimirExtrato(coupon.get());
      ADD_FAILURE() << "printed";
    } catch (const std::exception& error) {
      EXPECT_EQ(std::string(error.what()),
                "Erro de impressão em \"" + sink.Address() + "\": " + message);
    }
    const testutil::EscPosPrintout printout = testutil::DecodeEscPos(sink.Captured());
    EXPECT_EQ(printout.status_queries, 2);
    EXPECT_EQ(printout.initialisations, 0);
    EXPECT_TRUE(printout.pieces.empty());
  }
}

// A free loopback port: bound, then released.
int UnusedPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

// A job far larger than the buffers between the service and a printer.
std::string LargeJob() {
  TMonochrome image;
  image.Width = 640;
  image.Height = 40000;  // 3.2 MB
  image.Bits.assign(std::size_t(image.BytesPerRow()) * std::size_t(image.Height), 0x55);
  return TrabalhoEscPos(image, 1);
}

// Errors of the destination and of the transport are clear and come within the time
// limit: an unknown destination, a refused connection, a printer that stops reading
// (over TCP and on a device file), a device that is not there.
TEST(ExtratoEscPosTest, TransportErrorsAreClearAndBounded) {
  const std::string job = LargeJob();
  TempDir dir;
  EscPosSink stalled("parada");
  FifoReader unread(dir / "lp0", false);
  struct Case {
    const char* name;
    std::string destino;
    std::string message;
  };
  const std::string refused = "127.0.0.1:" + std::to_string(UnusedPort());
  const Case cases[] = {
      {"refused", "escpos:" + refused + "?tempo=2",
       "Erro de impressão em \"" + refused + "\": conexão recusada"},
      {"tcp sink stops reading", "escpos:tcp://" + stalled.Address() + "?tempo=1",
       "Erro de impressão em \"" + stalled.Address() + "\": a impressora não recebe dados há 1 s"},
      {"device stops reading", "escpos:" + (dir / "lp0").string() + "?tempo=1",
       "Erro de impressão em \"" + (dir / "lp0").string() +
           "\": a impressora não recebe dados há 1 s"},
      {"missing device", "escpos:" + (dir / "usb/lp9").string(),
       "Erro de impressão em \"" + (dir / "usb/lp9").string() + "\": dispositivo não encontrado"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto start = std::chrono::steady_clock::now();
    try {
      ImprimirEscPos(LerDestinoEscPos(c.destino), job);
      ADD_FAILURE() << "sent";
    } catch (const std::exception& error) {
      EXPECT_TRUE(std::string(error.what()).starts_with(c.message)) << error.what();
    }
    // The limit is at most 2 s in every case; far past it means a hang.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 15s);
  }

  // An unknown destination fails before anything is rendered or sent.
  const auto coupon = testutil::MakeCoupon();
  TPdvSATExtratoLayout extrato;
  extrato.Impressora = "escpos:impressora-da-loja";
  EXPECT_THROW(extrato.ImprimirExtrato(coupon.get()), base::EPdvException);
}

// A device whose reader goes away in the middle of the job fails the print; the
// process lives on (a write to a pipe without reader raises SIGPIPE).
TEST(ExtratoEscPosTest, DeviceGoneMidJobFailsThePrint) {
  TempDir dir;
  const fs::path lp = dir / "lp0";
  ASSERT_EQ(::mkfifo(lp.c_str(), 0600), 0);
  const int fd = ::open(lp.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  std::thread reader([fd] {
    char buffer[4096];
    std::size_t got = 0;
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (got < 8192 && std::chrono::steady_clock::now() < deadline) {
      pollfd entry{fd, POLLIN, 0};
      ::poll(&entry, 1, 50);
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n > 0) got += std::size_t(n);
    }
    ::close(fd);
  });
  try {
    ImprimirEscPos(LerDestinoEscPos("escpos:" + lp.string()), LargeJob());
    ADD_FAILURE() << "sent";
  } catch (const std::exception& error) {
    EXPECT_TRUE(std::string(error.what())
                    .starts_with("Erro de impressão em \"" + lp.string() + "\": falha ao enviar"))
        << error.what();
  }
  reader.join();
}

// A printer whose connection queue is full never answers the connection.
TEST(ExtratoEscPosTest, ConnectionWithoutAnswerEndsAtTheLimit) {
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener, 0), 0);
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  // Fill the queue, never accepting.
  std::vector<int> queued;
  for (int i = 0; i < 4; ++i) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    queued.push_back(fd);
  }
  std::this_thread::sleep_for(200ms);
  const std::string where = "127.0.0.1:" + std::to_string(ntohs(address.sin_port));
  const auto start = std::chrono::steady_clock::now();
  try {
    ImprimirEscPos(LerDestinoEscPos(where + "?tempo=1"), "x");
    ADD_FAILURE() << "connected";
  } catch (const std::exception& error) {
    EXPECT_EQ(std::string(error.what()),
              "Erro de impressão em \"" + where + "\": sem resposta à conexão em 1 s");
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, 15s);
  for (int fd : queued) ::close(fd);
  ::close(listener);
}

TEST(ExtratoEscPosTest, ToolReportsBadDestinations) {
  TempDir dir;
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* message;
  };
  const std::string example = Example().string();
  const Case cases[] = {
      {{"extrato", example, "--escpos", "impressora"},
       1,
       "Destino ESC/POS inválido: \"impressora\""},
      {{"extrato", example, "--png", "x.png", "--escpos", "127.0.0.1:99999"}, 1, "porta inválida"},
      {{"extrato", example, "--escpos"}, 2, "uso: tarvik-tool extrato"},
      {{"extrato", example, "--escpos", "h:1", "--impressora", "P"}, 2, "uso: tarvik-tool extrato"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    const auto result = testutil::RunCommand(testutil::tool_binary(), c.args, dir.path());
    EXPECT_EQ(result.status, c.status) << result.output;
    EXPECT_NE(result.output.find(c.message), std::string::npos) << result.output;
  }
  EXPECT_FALSE(fs::exists(dir / "x.png"));  // a bad destination fails before any output
}

}  // namespace
}  // namespace tarvik::receipt
