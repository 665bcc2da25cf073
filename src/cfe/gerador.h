// TGerador: the generic XML element writer. It appends groups and fields to an
// output text, formats each value by its field kind, leaves out empty optional
// fields, filters contents (accents, markup, blanks, line breaks), checks lengths,
// indents, and collects alert lines. Content problems never stop it: a value that
// fails a check is written in full and gives an alert.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/currency.h"
#include "cfe/conversao.h"
#include "cfe/saida.h"

namespace tarvik::cfe {

// A field value of any of the types the document holds. Doubles are numbers for the
// decimal kinds and date-times (TDateTime) for the date and time kinds.
class TValor {
 public:
  enum class Tipo { kTexto, kInteiro, kMoeda, kReal };

  TValor(std::string_view text) : tipo_(Tipo::kTexto), texto_(text) {}
  TValor(const std::string& text) : tipo_(Tipo::kTexto), texto_(text) {}
  TValor(const char* text) : tipo_(Tipo::kTexto), texto_(text) {}
  TValor(int value) : tipo_(Tipo::kInteiro), inteiro_(value) {}
  TValor(int64_t value) : tipo_(Tipo::kInteiro), inteiro_(value) {}
  TValor(base::Currency value) : tipo_(Tipo::kMoeda), moeda_(value) {}
  TValor(double value) : tipo_(Tipo::kReal), real_(value) {}

  Tipo tipo() const { return tipo_; }
  std::string_view texto() const { return texto_; }
  int64_t inteiro() const { return inteiro_; }
  base::Currency moeda() const { return moeda_; }
  double real() const { return real_; }

 private:
  Tipo tipo_;
  std::string_view texto_;
  int64_t inteiro_ = 0;
  base::Currency moeda_;
  double real_ = 0;
};

struct TGeradorOpcoes {
  char DecimalChar = '.';
  bool SomenteValidar = false;
  bool IdentarXML = false;
  bool RetirarEspacos = true;
  bool RetirarAcentos = true;
  int NivelIdentacao = 0;
  int TamanhoIdentacao = 3;
  bool SuprimirDecimais = false;
  bool TagVaziaNoFormatoResumido = true;
  std::string FormatoAlerta = "TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.";
  std::string QuebraLinha;
  // False when nobody reads the alerts: none is raised, and the group path, which
  // only alerts show, is not kept.
  bool Alertas = true;
};

// A "|item|item|" list of group-name beginnings, split when it is assigned.
class TListaDeNomes {
 public:
  TListaDeNomes& operator=(std::string_view lista);
  // `nome` ("/" + `nome` for an end tag) begins with one of the items.
  bool Contem(std::string_view nome, bool fim = false) const;

 private:
  std::string lista_;                             // as assigned
  std::vector<std::pair<size_t, size_t>> itens_;  // each item's place and size in it
  std::array<bool, 256> iniciais_{};              // the items' first characters
};

class TGerador {
 public:
  TSaida ArquivoFormatoXML;                 // the output; only appended to
  std::vector<std::string> ListaDeAlertas;  // one line per alert
  TGeradorOpcoes Opcoes;
  std::string Prefixo;  // namespace prefix of every element name
  // Group-name beginnings never in the alert path / written one level shallower.
  TListaDeNomes IgnorarTagNivel;
  TListaDeNomes IgnorarTagIdentacao;

  // Start tag (with attributes) or, when TAG begins with "/", end tag of a group. A
  // name ending in "/" writes a self-closing element.
  void wGrupo(std::string_view TAG, std::string_view ID = "", bool Identar = true);
  // The end tag of group TAG: wGrupo("/" + TAG).
  void wFimGrupo(std::string_view TAG, bool Identar = true);

  // One field. ocorrencias: 1 required, 0 optional (left out when empty), negative:
  // nothing is written.
  void wCampo(TTipoCampo Tipo, std::string_view ID, std::string_view TAG, int min, int max,
              int ocorrencias, const TValor& valor, std::string_view Descricao = "",
              bool ParseTextoXML = true, std::string_view Atributo = "");

  // A CNPJ or a CPF field, chosen by the number of digits of the value.
  void wCampoCNPJCPF(std::string_view ID1, std::string_view ID2, std::string_view CNPJCPF,
                     bool obrigatorio = true, bool PreencheZeros = true);

  void wAlerta(std::string_view ID, std::string_view TAG, std::string_view Descricao,
               std::string_view Alerta);

  // The content filter applied to field contents.
  std::string FiltrarTextoXML(std::string_view text) const;

  std::string_view TagNivel() const { return tag_nivel_.Texto(); }
  // Empties the output, the alerts and the group path; the options and lists stay.
  void Reiniciar();

 private:
  void grupo(std::string_view bare, bool closing, bool Identar);
  void fechar_nivel(std::string_view prefixed);  // the group path without the group
  // `nome` behind Prefixo; the text lives until the next call.
  std::string_view com_prefixo(std::string_view nome) {
    return Prefixo.empty() ? nome : prefixar(nome);
  }
  std::string_view prefixar(std::string_view nome);
  void alertar_campo(std::string_view id, std::string_view tag, std::string_view Descricao,
                     std::string_view alerta, bool empty, const TValor& valor);
  void campo_vazio(std::string_view tag, std::string_view Atributo);
  void escrever_campo(std::string_view tag, std::string_view Atributo, std::string_view content);
  void indent(int level);
  void line_end();

  TSaida tag_nivel_;
  std::string nome_com_prefixo_;
};

}  // namespace tarvik::cfe
