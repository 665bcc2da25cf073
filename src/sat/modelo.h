// The device models: which driver TPdvSAT uses. The configuration's model number is
// the ordinal.
#pragma once

#include <string>

namespace tarvik::sat {

enum class TPdvSATModelo { satNenhum, satDinamico_cdecl, satDinamico_stdcall, mfe_Integrador_XML };

// True for the models whose driver loads a vendor library.
bool CarregaBiblioteca(TPdvSATModelo modelo);

// The model's name as the driver reports it (ModeloStr); "Não Definido" for a model
// without a library.
std::string NomeModelo(TPdvSATModelo modelo);

}  // namespace tarvik::sat
