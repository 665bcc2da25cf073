// Paths the ERP records in Windows form (\\HOST\SHARE\folder\file) as local paths.
#pragma once

#include <filesystem>
#include <string>

#include "model/configuracao.h"

namespace tarvik::model {

struct TCompartilhamentos {
  std::string Computador;                // this computer's name
  std::filesystem::path RaizInstalacao;  // the parent of the executable's folder
  TMapaCompartilhamentos Mapeamentos;    // [Compartilhamentos] \\HOST\SHARE[\..]=/dir
};

// A UNC path mapped to a local one. The longest [Compartilhamentos] key that is a
// prefix of the path (whole components, without regard to case) gives its folder;
// otherwise a share of this computer named like the installation root's folder is
// the installation root. The rest of the path follows with "/" for "\". Any other
// path only has its backslashes turned into "/".
std::filesystem::path CaminhoLocal(const std::string& caminho, const TCompartilhamentos& shares);

}  // namespace tarvik::model
