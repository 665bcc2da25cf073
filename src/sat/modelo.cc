/*
 * Reports, for a device model, whether its driver loads a vendor library (only the two dynamic
 * models do) and the model name that driver reports.
 */
#include "sat/modelo.h"

namespace tarvik::sat {

bool CarregaBiblioteca(TPdvSATModelo modelo) {
  return modelo == TPdvSATModelo::satDinamico_cdecl || modelo == TPdvSATModelo::satDinamico_stdcall;
}

std::string NomeModelo(TPdvSATModelo modelo) {
  switch (modelo) {
    case TPdvSATModelo::satDinamico_cdecl:
      return "Emulador_SAT_Dinamico_cdecl";
    case TPdvSATModelo::satDinamico_stdcall:
      return "Emulador_SAT_Dinamico";
    default:
      return "Não Definido";
  }
}

}  // namespace tarvik::sat
