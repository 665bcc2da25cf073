// tarvik: the CF-e-SAT service. Configured by DudezeRuduz.ini in the working directory;
// answers HTTP on port 9000 ([Servidor] Porta).
//   tarvik [--console]       runs in the foreground (as the service manager does on Linux)
//   tarvik instalar          registers the Windows service (automatic start)
//   tarvik desinstalar       stops and removes it
// Started by the Windows service manager it runs in the executable's folder.
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>

#include "base/ini_file.h"
#include "model/configuracao.h"
#include "platform/executable_path.h"
#include "platform/open_files.h"
#include "platform/system_service.h"
#include "platform/system_text.h"
#include "service/config_servidor.h"
#include "service/startup.h"

namespace {

constexpr char kNomeServico[] = "tarvik";

int Servir() {
  using namespace tarvik::service;
  ServiceContext context{std::filesystem::current_path()};
  // Start-up settings; the workflows read the file again at every request.
  tarvik::model::TConfiguracao config;
  try {
    tarvik::model::LerConfiguracao(
        tarvik::base::IniFile::LoadOrEmpty(context.WorkingFolder / "DudezeRuduz.ini"),
        context.WorkingFolder, config);
  } catch (const std::exception&) {
    // [Sat] is read last: a bad Empresa is the requests' error, the sections here are in.
  }
  context.Diario = std::make_shared<tarvik::journal::TDiario>(config.Diario.Arquivo);
  context.IntervaloRecuperacao = config.Diario.IntervaloRecuperacao;
  context.IntervaloEmail = config.Diario.IntervaloEmail;
  StartupOptions options;
  options.Port = config.Servidor.Porta;
  options.Servidor = OpcoesDoServidor(config.Servidor);
  return RunService(context, options, std::cin, std::cout);
}

// Prints the outcome of registering or removing the service.
int Relatar(const std::string& falha, const char* feito) {
  if (!falha.empty()) {
    std::cerr << "tarvik: " << falha << std::endl;
    return 1;
  }
  std::cout << feito << std::endl;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  namespace platform = tarvik::platform;
  platform::UsarUtf8ComoTextoDoSistema();
  platform::RaiseOpenFilesLimit();
  const char* comando = argc > 1 ? argv[1] : "";
  if (!std::strcmp(comando, "instalar"))
    return Relatar(
        platform::InstallSystemService(kNomeServico, "Tarvik CF-e-SAT", platform::ExecutablePath()),
        "Serviço tarvik instalado (início automático).");
  if (!std::strcmp(comando, "desinstalar"))
    return Relatar(platform::RemoveSystemService(kNomeServico), "Serviço tarvik removido.");
  if (*comando && std::strcmp(comando, "--console") != 0) {
    std::cerr << "uso: tarvik [--console | instalar | desinstalar]" << std::endl;
    return 2;
  }
  if (!*comando) {
    auto codigo = platform::RunAsSystemService(kNomeServico, [] {
      std::error_code erro;
      std::filesystem::current_path(platform::ExecutablePath().parent_path(), erro);
      return Servir();
    });
    if (codigo) return *codigo;
  }
  return Servir();
}
