// tarvik: the CF-e-SAT service. No arguments; configured by DudezeRuduz.ini in the
// working directory; answers HTTP on port 9000 ([Servidor] Porta).
#include <filesystem>
#include <iostream>
#include <memory>

#include "base/ini_file.h"
#include "model/configuracao.h"
#include "platform/open_files.h"
#include "platform/system_text.h"
#include "service/config_servidor.h"
#include "service/startup.h"

int main() {
  using namespace tarvik::service;
  tarvik::platform::UsarUtf8ComoTextoDoSistema();
  tarvik::platform::RaiseOpenFilesLimit();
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
