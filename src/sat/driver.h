// The driver behind TPdvSAT: one per device model. The base class drives no device:
// every command raises. Descendants load the vendor library, in this process
// (TPdvSATDinamico) or in a worker process (TPdvSATProcesso).
#pragma once

#include <string>

#include "sat/comando.h"
#include "sat/modelo.h"

namespace tarvik::sat {

struct TPdvSATProcessoConfig;

class TPdvSATClass {
 public:
  TPdvSATClass() = default;
  virtual ~TPdvSATClass() = default;
  TPdvSATClass(const TPdvSATClass&) = delete;
  TPdvSATClass& operator=(const TPdvSATClass&) = delete;

  virtual std::string ModeloStr() const;

  // Loads the library at `nome_dll` and resolves the exports; releases them.
  virtual void LoadDLLFunctions(const std::string& nome_dll);
  virtual void UnLoadDLLFunctions();

  // The worker's settings as they stand, handed over before every use of the driver;
  // only the worker's driver keeps them.
  virtual void Configurar(const TPdvSATProcessoConfig& processo);

  // Calls `comando` with `argumentos`; the result is the library's answer, copied.
  // Arguments that do not match the command's row (Combinam) raise.
  std::string Executar(Comando comando, Argumentos argumentos);

  // One method per command, named and typed after its row of the table: the session
  // number, then the export's texts (8-bit) and integers in its order. For example
  // EnviarDadosVenda(s, codigoDeAtivacao, dadosVenda).
  // clang-format off
#define TARVIK_SAT_METODO(nome, ...)                   \
  template <typename... A>                             \
    requires ArgumentosDe<Comando::nome, A...>         \
  std::string nome(const A&... argumentos) {           \
    return ChamarTipado<Comando::nome>(argumentos...); \
  }
  // clang-format on
  TARVIK_SAT_COMANDOS(TARVIK_SAT_METODO)
#undef TARVIK_SAT_METODO

 private:
  // Executar's call, with matching arguments. The base refuses every command.
  virtual std::string Chamar(Comando comando, Argumentos argumentos);

  template <Comando C, typename... A>
  std::string ChamarTipado(const A&... argumentos) {
    return ChamarComo(static_cast<typename Export<C>::Tipo*>(nullptr), C, argumentos...);
  }
  // The first argument only carries the export's parameter types, which the values
  // are taken as.
  template <typename... P, typename... A>
  std::string ChamarComo(const char* (*)(P...), Comando comando, const A&... argumentos) {
    const Argumento lista[] = {ComoArgumento<P>(argumentos)...};
    return Chamar(comando, lista);
  }
  template <typename P, typename A>
  static Argumento ComoArgumento(const A& valor) {
    if constexpr (std::same_as<P, int>)
      return Argumento(std::in_place_index<0>, static_cast<int32_t>(valor));
    else
      return Argumento(std::in_place_index<1>, std::string_view(valor));
  }
};

}  // namespace tarvik::sat
