/*
 * The base driver names no model and refuses every command once it has checked the arguments
 * against the command's row.
 */
#include "sat/driver.h"

#include "sat/erro.h"

namespace tarvik::sat {

std::string TPdvSATClass::ModeloStr() const { return NomeModelo(TPdvSATModelo::satNenhum); }

void TPdvSATClass::LoadDLLFunctions(const std::string&) {}
void TPdvSATClass::UnLoadDLLFunctions() {}
void TPdvSATClass::Configurar(const TPdvSATProcessoConfig&) {}

std::string TPdvSATClass::Executar(Comando comando, Argumentos argumentos) {
  // Mismatched arguments raise here, before any Chamar runs, so every override can rely on the
  // row's shape.
  if (!Combinam(comando, argumentos))
    throw EPdvSATErro("Argumentos inválidos para " + std::string(Descricao(comando).nome));
  return Chamar(comando, argumentos);
}

std::string TPdvSATClass::Chamar(Comando comando, Argumentos) {
  // ModeloStr is virtual, so a descendant that keeps this Chamar reports its own model.
  throw EPdvSATErro("Procedure: " + std::string(Descricao(comando).nome) +
                    " \r\n não implementada para o SAT: " + ModeloStr() +
                    "\r\n\r\nAjude no desenvolvimento: implemente esta função para o seu "
                    "modelo de SAT e envie a sua contribuição.");
}

}  // namespace tarvik::sat
