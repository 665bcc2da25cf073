// tarvik: the CF-e-SAT service. No arguments; configured by DudezeRuduz.ini in the
// working directory; answers HTTP on port 9000 ([Servidor] Porta).
#include <filesystem>
#include <iostream>
#include <memory>

#include "base/ini_file.h"
#include "journal/config_diario.h"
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
  const tarvik::base::IniFile ini =
      tarvik::base::IniFile::LoadOrEmpty(context.WorkingFolder / "DudezeRuduz.ini");
  const tarvik::journal::TConfigDiario diario =
      tarvik::journal::LerConfigDiario(context.WorkingFolder, ini);
  context.Diario = std::make_shared<tarvik::journal::TDiario>(diario.Arquivo);
  context.IntervaloRecuperacao = diario.IntervaloRecuperacao;
  context.IntervaloEmail = diario.IntervaloEmail;
  StartupOptions options;
  const TConfigServidor servidor = LerConfigServidor(ini);
  options.Port = servidor.Porta;
  options.Servidor = servidor.Opcoes;
  return RunService(context, options, std::cin, std::cout);
}
