// TPdvIBPTax: the IBPT table of approximate tax rates per NCM, NBS or LC 116 code, read
// from the institute's semicolon-separated text file and looked up by code.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/date_time.h"
#include "base/exceptions.h"
#include "base/file_util.h"

namespace tarvik::ibpt {

// The error of the table component, with the messages callers may show.
class EPdvIBPTax : public base::EPdvException {
 public:
  using base::EPdvException::EPdvException;
};

// The kind of code in a row; the file holds it as 0, 1 or 2.
enum class TPdvIBPTaxTabela : int { tabNCM = 0, tabNBS = 1, tabLST = 2 };

// One row of the table; rates are percentages. The texts are views into the table that
// holds the row, valid until it is opened again or destroyed.
struct TPdvIBPTaxRegistro {
  std::string_view NCM;      // the code: NCM, NBS or LC 116 item
  std::string_view Excecao;  // exception code ("ex")
  TPdvIBPTaxTabela Tabela = TPdvIBPTaxTabela::tabNCM;
  std::string_view Descricao;
  double FederalNacional = 0;
  double FederalImportado = 0;
  double Estadual = 0;
  double Municipal = 0;
};

using TPdvIBPTaxRegistros = std::vector<TPdvIBPTaxRegistro>;

class TPdvIBPTax {
 public:
  TPdvIBPTax() = default;
  TPdvIBPTax(const TPdvIBPTax&) = delete;  // the rows view the table's own text
  TPdvIBPTax& operator=(const TPdvIBPTax&) = delete;

  // Reads the table from a file, replacing the one held. Text with a byte-order mark is
  // UTF-8 or UTF-16 (Windows-1252 when the bytes after a UTF-8 mark are not UTF-8);
  // without one it is Windows-1252. Returns whether any row was read.
  // Raises EPdvIBPTax when the file does not exist (the table held stays) or has no
  // line at all (the table is emptied), base::EFileError when it cannot be read.
  bool AbrirTabela(const std::filesystem::path& arquivo);
  // AbrirTabela on the bytes of a file already read.
  bool AbrirTexto(std::string bytes);
  bool AbrirTexto(base::TFileBytes bytes);

  // The first row, in file order, whose code contains `codigo` (partial) or equals it
  // without regard to case (both trimmed; an empty code matches nothing); null when
  // none does. Raises EPdvIBPTax when the table holds no row. A code is looked for once
  // per table: the answer is kept for the next coupons (thread-safe).
  const TPdvIBPTaxRegistro* Localizar(std::string_view codigo, bool parcial) const;

  // Localizar, handing the row's values out; false, with the out arguments left alone,
  // when no row matches.
  bool Procurar(std::string_view ACodigo, std::string& ex, std::string& descricao, int& tabela,
                double& aliqFedNac, double& aliqFedImp, double& aliqEstadual, double& aliqMunicipal,
                bool BuscaParcial) const;

  // The lines of the last table opened (as UTF-8), header included.
  const std::vector<std::string_view>& Arquivo() const { return arquivo_; }
  const TPdvIBPTaxRegistros& Itens() const { return itens_; }

  // Facts of the table, from its first data line; empty or zero when that line does
  // not have the thirteen fields.
  base::TDateTime VigenciaInicio() const { return vigencia_inicio_; }
  base::TDateTime VigenciaFim() const { return vigencia_fim_; }
  const std::string& ChaveArquivo() const { return chave_arquivo_; }
  const std::string& VersaoArquivo() const { return versao_arquivo_; }
  const std::string& Fonte() const { return fonte_; }

 private:
  // Reads the lines and rows of `text` (Windows-1252 when `ansi`), which the table owns.
  void Carregar(std::string_view text, bool ansi);
  // Whether `line` had a field: an empty line ends the table.
  bool CarregarLinha(std::string_view line, std::vector<std::string_view>& fields);
  void LerFatos(std::string_view line, std::vector<std::string_view>& fields);
  void Indexar();
  const TPdvIBPTaxRegistro* Buscar(std::string_view codigo, bool parcial) const;

  std::string texto_;                      // the file's text, when given as a string or decoded
  std::unique_ptr<char[]> bytes_;          // or as read from the file
  std::vector<std::string_view> arquivo_;  // its lines as UTF-8
  std::deque<std::string> storage_;        // lines and fields whose value differs from the text
  TPdvIBPTaxRegistros itens_;
  std::vector<uint8_t> comprimentos_;  // each row's code length, 255 for that or more
  // Open addressing: (hash << 32) | (row + 1) of the first row of each code without regard
  // to case; 0 is a free slot.
  std::vector<uint64_t> indice_;
  // Answers of Localizar by code, partial ([1]) and whole ([0]); null: none matched.
  mutable std::mutex achados_mutex_;
  mutable std::unordered_map<std::string, const TPdvIBPTaxRegistro*> achados_[2];
  base::TDateTime vigencia_inicio_ = 0;
  base::TDateTime vigencia_fim_ = 0;
  std::string chave_arquivo_;
  std::string versao_arquivo_;
  std::string fonte_;
};

}  // namespace tarvik::ibpt
