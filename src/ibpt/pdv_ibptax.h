// TPdvIBPTax: the IBPT table of approximate tax rates per NCM, NBS or LC 116 code, read
// from the institute's semicolon-separated text file and looked up by code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <iterator>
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

// The rows of a table in file order: a sequence of TPdvIBPTaxRegistro, each the very row
// Localizar hands out.
class TPdvIBPTaxRegistros {
 public:
  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = TPdvIBPTaxRegistro;
    using difference_type = std::ptrdiff_t;
    using pointer = const TPdvIBPTaxRegistro*;
    using reference = const TPdvIBPTaxRegistro&;

    const_iterator() = default;
    explicit const_iterator(const TPdvIBPTaxRegistro* const* at) : at_(at) {}
    reference operator*() const { return **at_; }
    pointer operator->() const { return *at_; }
    const_iterator& operator++() {
      ++at_;
      return *this;
    }
    const_iterator operator++(int) { return const_iterator(at_++); }
    difference_type operator-(const const_iterator& other) const { return at_ - other.at_; }
    bool operator==(const const_iterator& other) const = default;

   private:
    const TPdvIBPTaxRegistro* const* at_ = nullptr;
  };

  size_t size() const { return registros_.size(); }
  bool empty() const { return registros_.empty(); }
  const TPdvIBPTaxRegistro& operator[](size_t i) const { return *registros_[i]; }
  const TPdvIBPTaxRegistro& front() const { return *registros_.front(); }
  const TPdvIBPTaxRegistro& back() const { return *registros_.back(); }
  const_iterator begin() const { return const_iterator(registros_.data()); }
  const_iterator end() const { return const_iterator(registros_.data() + registros_.size()); }

 private:
  friend class TPdvIBPTax;
  std::vector<const TPdvIBPTaxRegistro*> registros_;
};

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
  const std::vector<std::string_view>& Arquivo() const;
  // Its rows, in file order.
  const TPdvIBPTaxRegistros& Itens() const;

  // Facts of the table, from its first data line; empty or zero when that line does
  // not have the thirteen fields.
  base::TDateTime VigenciaInicio() const { return vigencia_inicio_; }
  base::TDateTime VigenciaFim() const { return vigencia_fim_; }
  const std::string& ChaveArquivo() const { return chave_arquivo_; }
  const std::string& VersaoArquivo() const { return versao_arquivo_; }
  const std::string& Fonte() const { return fonte_; }

 private:
  // How the text is encoded: UTF-8 after a mark is Windows-1252 when its bytes are not
  // UTF-8, told when a byte above 0x7F is first read.
  enum class TCodificacao : uint8_t { utf8, ansi, marca };
  // A line of the table that may hold a row: read whole only when a look-up or Itens()
  // needs it.
  struct TCandidata {
    std::string_view linha;   // as in the text
    std::string_view codigo;  // the row's code, if the line is a row
    int32_t registro = 0;     // registros_[registro - 1]; 0: not read yet, -1: not a row
    uint32_t anterior = 0;    // the candidate before it with the same code, + 1; 0: none
    uint32_t hash = 0;        // of the code, see Indexar
  };

  bool Abrir(std::string_view text, TCodificacao codificacao);
  void LerFatos(std::string_view line);
  void Indexar();
  // The caller holds mutex_.
  bool Ansi() const;
  std::string_view Decodificada(std::string_view line) const;
  const TPdvIBPTaxRegistro* Ler(TCandidata& candidata) const;
  const TPdvIBPTaxRegistro* Buscar(std::string_view codigo, bool parcial) const;

  std::string texto_;              // the file's text, when given as a string or decoded
  std::unique_ptr<char[]> bytes_;  // or as read from the file
  std::string_view text_;          // the table's text in either, after any mark
  // Open addressing: (hash << 32) | (candidate + 1) of the last candidate of each code
  // without regard to case; 0 is a free slot.
  std::vector<uint64_t> indice_;
  std::vector<uint8_t> comprimentos_;  // each candidate's code length, 255 for that or more
  bool tem_registros_ = false;
  // What is read from the text when first needed, and the answers of Localizar by
  // code, partial ([1]) and whole ([0]) (null: none matched), guarded by mutex_.
  mutable std::mutex mutex_;
  mutable TCodificacao codificacao_ = TCodificacao::ansi;
  mutable std::vector<TCandidata> candidatas_;
  mutable std::deque<TPdvIBPTaxRegistro> registros_;
  mutable std::deque<std::string> storage_;  // lines and fields whose value differs from the text
  mutable std::vector<std::string_view> arquivo_;
  mutable bool arquivo_lido_ = false;
  mutable TPdvIBPTaxRegistros itens_;
  mutable bool itens_lidos_ = false;
  mutable std::unordered_map<std::string, const TPdvIBPTaxRegistro*> achados_[2];
  base::TDateTime vigencia_inicio_ = 0;
  base::TDateTime vigencia_fim_ = 0;
  std::string chave_arquivo_;
  std::string versao_arquivo_;
  std::string fonte_;
};

}  // namespace tarvik::ibpt
