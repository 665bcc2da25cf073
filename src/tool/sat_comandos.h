// The device commands that `tarvik-tool sat` runs, one row each: the words each takes
// and how it calls TPdvSAT. Arguments are read and checked, files included, before the
// device is taken.
#pragma once

#include <functional>
#include <iosfwd>
#include <span>
#include <string_view>

#include "tool/command.h"

namespace tarvik::sat {
class TPdvSAT;
}

namespace tarvik::tool {

// One run of a command on a ready TPdvSAT; its answer is left in Resposta.
using ExecucaoSat = std::function<void(sat::TPdvSAT& pdv)>;

struct ComandoSat {
  const char* nome;        // the export's name
  const char* argumentos;  // for the usage line
  bool usa_codigo;         // takes the activation code
  int prazo;  // seconds the device may take at least (the worker's limit is raised to it)
  // The run of `argumentos`; an empty one for wrong arguments. Secrets a command takes
  // beyond the activation code are read from `entrada`, one per line. File and input
  // errors raise.
  ExecucaoSat (*preparar)(const Args& argumentos, std::istream& entrada);
};

std::span<const ComandoSat> ComandosSat();
const ComandoSat* ProcurarComandoSat(std::string_view nome);

// A line of `entrada` without its line end; raises when there is none or it is blank.
std::string LerSegredo(std::istream& entrada, const char* nome);

}  // namespace tarvik::tool
