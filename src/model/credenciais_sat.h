// The device's secrets as the installation keeps them, for the support tool: support
// never types them on a command line, and nothing prints or logs them.
#pragma once

#include <filesystem>
#include <string>

namespace tarvik::model {

// Windows-1252, as the device takes them.
struct TCredenciaisSat {
  std::string codigoDeAtivacao;  // PARAMETROS.SAT_ATIVACAO
  std::string signAC;            // [Sat] Assinatura, else PARAMETROS.SAT_ASSINATURA
};

// Reads them as an issue does, from the installation whose folder is `pasta`: its
// DudezeRuduz.ini and the database it names (the parameter row, and the company of
// [Sat] Empresa). Raises when the database cannot be read.
TCredenciaisSat LerCredenciaisSat(const std::filesystem::path& pasta);

}  // namespace tarvik::model
