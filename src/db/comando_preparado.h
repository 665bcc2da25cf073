// A statement prepared once on a session and run again with other values: each run
// binds the values anew, the server keeps what it compiled. The storage its values
// and columns are bound to lives with it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "db/valor.h"

namespace soci {
class session;
}

namespace tarvik::db {

// What a run gave: the columns and rows of a select, the rows changed by anything else.
struct TResultado {
  std::vector<std::string> Colunas;
  std::vector<std::vector<TValue>> Linhas;
  int64_t Alteradas = 0;
};

class TComandoPreparado {
 public:
  // Prepares `sql` (with "?" placeholders) on `session` for values like `valores`
  // (Assinatura); a `consulta` has its columns described and bound.
  // soci::soci_error passes on.
  TComandoPreparado(soci::session& session, const std::string& sql,
                    const std::vector<TValue>& valores, bool consulta);
  ~TComandoPreparado();
  TComandoPreparado(const TComandoPreparado&) = delete;
  TComandoPreparado& operator=(const TComandoPreparado&) = delete;

  // What the values bind as, one letter each: values of one signature run through one
  // statement. A null is a kind of its own: the client reads a parameter's null
  // indicator at its first run only.
  static std::string Assinatura(const std::vector<TValue>& valores);
  // Runs with `valores` of the signature it was prepared for; soci::soci_error passes on.
  TResultado Executar(const std::vector<TValue>& valores);

 private:
  struct Ligacoes;
  std::unique_ptr<Ligacoes> ligacoes_;
};

}  // namespace tarvik::db
