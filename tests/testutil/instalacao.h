// The service installed as a shop installs it, and run for real: the built `tarvik`
// copied into <folder with blanks and accents>/zel/TARVIK/, started there on port 9000
// with a DudezeRuduz.ini for the test Firebird server, the SAT emulator as the
// device of the seed's company, and the IBPT table of the sales' fixtures.
#pragma once

#include <httplib.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "testutil/paths.h"
#include "testutil/process.h"

namespace tarvik::testutil {

class Instalacao {
 public:
  // Served on `porta` ([Servidor] Porta); by default $TARVIK_TEST_PORT, else 9000.
  explicit Instalacao(int porta = PortaPadrao());
  ~Instalacao();
  Instalacao(const Instalacao&) = delete;
  Instalacao& operator=(const Instalacao&) = delete;

  // DudezeRuduz.ini; `sat_extra` lines ("Key=value\r\n") in [Sat] override the
  // defaults; `secoes` is appended (further sections; [Servidor] keys add to its Porta).
  void EscreverIni(const std::string& sat_extra = "", const std::string& secoes = "");
  // From now on the INI reaches the database server through 127.0.0.1:`porta` (a
  // TcpRelay); rewrites the INI with `sat_extra` and `secoes`.
  void BancoPelaPorta(int porta, const std::string& sat_extra = "", const std::string& secoes = "");
  // The emulator's [Falhas] (the emulator reads its INI at every call).
  void FalhasDoEmulador(const std::map<std::string, std::string>& falhas);

  // Starts the service and waits until it answers; Parar ends it (SIGTERM).
  void Iniciar();
  void Parar();
  // Ends the service at once (SIGKILL), as a crash or a power cut would.
  void Matar();
  // The running service's process id.
  pid_t Pid() const;
  // Everything the service wrote to its console so far.
  std::string Console();

  httplib::Result Post(const std::string& path, const std::string& body,
                       const std::string& content_type = "application/json");
  httplib::Result Get(const std::string& path);

  int Porta() const { return porta_; }
  static int PortaPadrao();

  const std::filesystem::path& Raiz() const { return raiz_; }       // the installation root (zel)
  std::filesystem::path Pasta() const { return raiz_ / "TARVIK"; }  // executable, INI
  std::filesystem::path PastaVendas() const { return Pasta() / "Vendas"; }
  std::filesystem::path ArquivoDiario() const { return Pasta() / "TarvikDiario.db"; }
  // The coupons the emulated device has issued so far (its counter).
  int CuponsEmitidos() const;

 private:
  TempDir dir_;
  int porta_;
  std::filesystem::path raiz_;
  std::unique_ptr<ChildProcess> servico_;
  std::string console_;
  std::string servidor_banco_;  // Server of the INI; empty: the test server's
};

// Writes `pasta`/sat-emulador.ini (state under `pasta`/estado-sat): the emulated device
// of the seed's company 1, with `falhas` as its [Falhas]; SAT_EMULADOR_CONFIG names it.
void ConfigurarEmuladorDaLoja(const std::filesystem::path& pasta,
                              const std::map<std::string, std::string>& falhas = {});

// The SAT_CAMINHO that the service records on this computer for the seed's company.
std::string CaminhoVendasDesteComputador();

}  // namespace tarvik::testutil
