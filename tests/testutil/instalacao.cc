/*
 * Builds a throwaway shop installation under a TempDir and runs the real service in it. The
 * constructor copies the built binaries and the IBPT table into <temp>/Loja São Paulo/zel/TARVIK.
 * It links the ERP's LUDRA/Vendas share to the service's Vendas folder and writes both the
 * emulator's INI and DudezeRuduz.ini; EscreverIni and FalhasDoEmulador can rewrite them later.
 * Iniciar, Parar and Matar hold one ChildProcess at a time, and its console output is kept in
 * console_ after it ends. CuponsEmitidos reads the emulator's state file rather than asking the
 * service.
 */
#include "testutil/instalacao.h"

#include <csignal>
#include <cstdlib>
#include <regex>
#include <thread>

#include "platform/computer_name.h"
#include "testutil/firebird.h"

namespace tarvik::testutil {
namespace {

using namespace std::chrono_literals;

// The same value goes into the emulator's [Vinculacao] and the service's [Sat], so both INIs name
// the same software house.
constexpr char kCNPJSoftwareHouse[] = "16716114000172";

// The emulated device of the seed's company 1: its activation code and signature are
// those of the PARAMETROS row.
std::string emulador_da_loja(const std::filesystem::path& estado, const std::string& falhas) {
  // PastaEstado is where the emulator keeps its state, and CuponsEmitidos reads estado.txt under
  // it; [Falhas] comes last so the caller's lines become its keys.
  return "[Equipamento]\nNumeroSerie=900000001\nCodigoAtivacao=12345678\ncUF=35\nAmbiente=2\n"
         "VersaoLayout=0.08\nVersoesAceitas=0.07 0.08\nPastaEstado=" +
         estado.string() + "\nCodificacaoResposta=windows-1252\n[Vinculacao]\nCNPJSoftwareHouse=" +
         kCNPJSoftwareHouse +
         "\nAssinaturaAC=SGR-SAT SISTEMA DE GESTAO E RETAGUARDA DO SAT\n[Emitente]\n"
         "CNPJ=61099008000141\nIE=111111110110\nxNome=EMPRESA TESTE SAT LTDA\ncRegTrib=3\n"
         "[Falhas]\n" +
         falhas;
}

}  // namespace

void ConfigurarEmuladorDaLoja(const std::filesystem::path& pasta,
                              const std::map<std::string, std::string>& falhas) {
  std::string secao;
  // Each entry becomes a Key=value line in the map's key order, e.g. {{"B","1"},{"A","2"}} gives
  // "A=2\nB=1\n".
  for (const auto& [key, value] : falhas) secao += key + "=" + value + "\n";
  const std::filesystem::path ini = pasta / "sat-emulador.ini";
  write_file(ini, emulador_da_loja(pasta / "estado-sat", secao));
  // Overwrites any earlier value, so the last call sets the emulator for the whole test process;
  // the destructor unsets it.
  setenv("SAT_EMULADOR_CONFIG", ini.c_str(), 1);
}

std::string CaminhoVendasDesteComputador() {
  // "\\\\" is two backslashes, so on a computer named X this yields \\X\ZEL\LUDRA\Vendas.
  return "\\\\" + platform::ComputerName() + "\\ZEL\\LUDRA\\Vendas";
}

int Instalacao::PortaPadrao() {
  const char* porta = std::getenv("TARVIK_TEST_PORT");
  // An unset or empty variable falls back to 9000; atoi gives 0 for text that is not a number.
  return porta && *porta ? std::atoi(porta) : 9000;
}

// raiz_ is declared after dir_, so the TempDir already exists when raiz_ is built from it; the
// path has a blank and an accent on purpose.
Instalacao::Instalacao(int porta) : porta_(porta), raiz_(dir_ / "Loja São Paulo" / "zel") {
  std::filesystem::create_directories(Pasta());
  std::filesystem::copy_file(service_binary(), Pasta() / "tarvik");
  // The worker is taken from beside the built service, so both come from the same build tree.
  std::filesystem::copy_file(service_binary().parent_path() / "tarvik-sat-worker",
                             Pasta() / "tarvik-sat-worker");
  std::filesystem::create_directories(Pasta() / "IBPTax");
  std::filesystem::copy_file(fixtures_dir() / "ibpt_vendas.csv", Pasta() / "IBPTax" / "IBPTax.csv");
  // The share the ERP records (\\THIS\ZEL\LUDRA\Vendas) holds the coupons the
  // service saves beside itself, as an installation's share would.
  std::filesystem::create_directories(raiz_ / "LUDRA");
  // The target is relative to LUDRA, so LUDRA/Vendas resolves to zel/TARVIK/Vendas, the folder
  // PastaVendas() returns.
  std::filesystem::create_directory_symlink("../TARVIK/Vendas", raiz_ / "LUDRA" / "Vendas");
  // Writes the emulator INI with an empty [Falhas] and sets SAT_EMULADOR_CONFIG before any start.
  FalhasDoEmulador({});
  EscreverIni();
}

Instalacao::~Instalacao() {
  // Stops the service before the variable goes and before dir_ is removed, since members are
  // destroyed after this body runs.
  Parar();
  unsetenv("SAT_EMULADOR_CONFIG");
}

void Instalacao::EscreverIni(const std::string& sat_extra, const std::string& secoes) {
  // The first occurrence of a key wins: the extra lines go first.
  FirebirdServer banco = *TestFirebird();
  // servidor_banco_ is set only by BancoPelaPorta; its Host then already carries the port after
  // "/", so Port is emptied.
  if (!servidor_banco_.empty()) {
    banco.Host = servidor_banco_;
    banco.Port = "";
  }
  // Lines end in CRLF; SAT_EMULADOR_LIB is a string literal joined to its neighbours at compile
  // time. `secoes` follows Porta directly, so bare key lines in it land in [Servidor].
  write_file(Pasta() / "DudezeRuduz.ini", banco.IniSection() + "[Sat]\r\n" + sat_extra +
                                              "Modelo=1\r\nDll=" SAT_EMULADOR_LIB
                                              "\r\nEmpresa=1\r\nImpressao=N\r\n"
                                              "CNPJSoftwareHouse=" +
                                              kCNPJSoftwareHouse + "\r\n[Servidor]\r\nPorta=" +
                                              std::to_string(porta_) + "\r\n" + secoes);
}

void Instalacao::BancoPelaPorta(int porta, const std::string& sat_extra,
                                const std::string& secoes) {
  servidor_banco_ = "127.0.0.1/" + std::to_string(porta);
  EscreverIni(sat_extra, secoes);
}

void Instalacao::FalhasDoEmulador(const std::map<std::string, std::string>& falhas) {
  ConfigurarEmuladorDaLoja(raiz_, falhas);
}

// -1 when no service was started or it has been stopped.
pid_t Instalacao::Pid() const { return servico_ ? servico_->Pid() : -1; }

void Instalacao::Iniciar() {
  // A service still running from an earlier Iniciar is stopped first, so only one holds the port.
  Parar();
  servico_ =
      std::make_unique<ChildProcess>(Pasta() / "tarvik", std::vector<std::string>{}, Pasta());
  httplib::Client client("127.0.0.1", porta_);
  // Up to 200 tries 50 ms apart, about 10 s; any HTTP response, even a 404, counts as up, since
  // only whether a response came back is tested.
  for (int attempt = 0; attempt < 200; ++attempt) {
    if (client.Get("/Nada")) return;
    // A service that has exited ends the wait early, and its output goes into the exception.
    if (!servico_->Running()) break;
    std::this_thread::sleep_for(50ms);
  }
  throw std::runtime_error("o serviço não respondeu na porta " + std::to_string(porta_) + ": " +
                           Console());
}

void Instalacao::Parar() {
  if (!servico_) return;
  if (servico_->Running()) {
    servico_->Signal(SIGTERM);
    // Up to 10 s for a clean exit before SIGKILL.
    if (!servico_->Wait(10s)) servico_->Kill();
  }
  // Read without waiting after the exit, so the last lines are kept in console_ before the
  // ChildProcess is destroyed.
  console_ += servico_->ReadOutput(0ms);
  servico_.reset();
}

void Instalacao::Matar() {
  if (!servico_) return;
  // No SIGTERM first, so the service gets no chance to finish its work.
  servico_->Kill();
  console_ += servico_->ReadOutput(0ms);
  servico_.reset();
}

std::string Instalacao::Console() {
  if (servico_) console_ += servico_->ReadOutput(0ms);
  return console_;
}

httplib::Result Instalacao::Post(const std::string& path, const std::string& body,
                                 const std::string& content_type) {
  httplib::Client client("127.0.0.1", porta_);
  // A new client per call, so no connection is reused between requests; a POST may take 120 s
  // against Get's 30 s.
  client.set_read_timeout(120, 0);
  return client.Post(path, body, content_type);
}

httplib::Result Instalacao::Get(const std::string& path) {
  httplib::Client client("127.0.0.1", porta_);
  client.set_read_timeout(30, 0);
  return client.Get(path);
}

int Instalacao::CuponsEmitidos() const {
  const std::filesystem::path estado = raiz_ / "estado-sat" / "estado.txt";
  if (!std::filesystem::exists(estado)) return 0;
  std::smatch match;
  const std::string texto = read_file(estado);
  // No file or no counter yet gives 0; e.g. "ultimo_nCFe=42" gives 42, and only the first match
  // counts.
  if (!std::regex_search(texto, match, std::regex("ultimo_nCFe=(\\d+)"))) return 0;
  return std::stoi(match[1]);
}

}  // namespace tarvik::testutil
