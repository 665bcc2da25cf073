// TXmlScanner: the text scanner under the CF-e reader. Not an XML parser: it cuts
// groups out of the text by searching for their start and end tags (names compared
// exactly), finds fields inside the current group by their tags without regard to
// letter case (the first occurrence wins, nested or not), reads attribute values in
// double or single quotes, and undoes the writer's escaping. Text whose tags nest
// plainly is first laid out as a table of elements (TTabelaXml), from which those
// searches are answered without scanning the text; they give the same answers.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/date_time.h"
#include "cfe/conversao.h"
#include "cfe/tabela_xml.h"

namespace tarvik::cfe {

class TXmlScanner {
 public:
  // The text being read (UTF-8). Setting it resets every level to it.
  const std::string& Arquivo() const { return arquivo_; }
  void SetArquivo(std::string text);

  // Narrows level 0 to `janela`, a view of the text (an item being read), or widens
  // it back to the whole text.
  void DefinirJanela(std::string_view janela);
  void RestaurarJanela();

  // texto.find(tag) for `texto`, a view of the text, found through the tags' index.
  size_t Posicao(std::string_view texto, std::string_view tag);

  // The current group: the text last cut out by rExtrai (or set by GrupoArquivo).
  std::string_view Grupo() const { return grupo_; }
  // Makes the whole text the current group.
  void GrupoArquivo() {
    grupo_ = arquivo_;
    grupo_elemento_ = TTabelaXml::kTodo;
  }

  // The item-th group TagInicio inside the group of level nivel-1 (level 0 is the
  // whole text), made the current group and the group of level nivel. TagFim names
  // the end tag when TagInicio carries an attribute. Empty when there is none; the
  // current group is then empty and the level keeps its earlier group. Views stay
  // valid until the text is replaced.
  std::string_view rExtrai(int nivel, std::string_view TagInicio, std::string_view TagFim = "",
                           int item = 1);

  // The trimmed content of field TAG in the current group, as written.
  std::string_view rConteudo(std::string_view TAG);

  // Field values by kind. Texts have the escaping undone; integers are the digits of
  // the content (no digits: 0); decimals accept "." or "," (not a number: 0); dates
  // "YYYYMMDD" and times "HHMMSS" (empty: 0; malformed: base::EConvertError).
  std::string rCampoStr(std::string_view TAG);
  std::string rCampoEsp(std::string_view TAG);
  int rCampoInt(std::string_view TAG);
  double rCampoDecimal(std::string_view TAG);
  base::TDateTime rCampoDatCFe(std::string_view TAG);
  base::TDateTime rCampoHorCFe(std::string_view TAG);

  // The other date and time kinds (empty: 0; malformed or impossible:
  // base::EConvertError): tcDat, tcDatVcto and tcDatBol a date "YYYY-MM-DD",
  // "YYYY/MM/DD", "DD/MM/YYYY" or "DD-MM-YYYY"; tcHor a time "HH:MM", "HH:MM:SS" or
  // "HH:MM:SS.zzz"; tcDatHor such a date, optionally followed by "T" or a blank, such a
  // time and a time zone ("Z", "-03:00"), which is passed over; tcDatHorCFe
  // "YYYYMMDDHHMMSS".
  base::TDateTime rCampoDataHora(TTipoCampo Tipo, std::string_view TAG);

  // Generic form: text for tcStr/tcEsp, int for tcInt, double for the decimal, date and
  // time kinds. Kinds the scanner cannot read raise base::EConvertError.
  using TValorLido = std::variant<std::string, int, double>;
  TValorLido rCampo(TTipoCampo Tipo, std::string_view TAG);

  // Field CNPJ of the current group, or CPF when CNPJ is empty or missing.
  std::string rCampoCNPJCPF();

  // Value of an attribute in the current group (escaping undone), or empty.
  std::string rAtributo(std::string_view Atributo, std::string_view Tag = "") const;

  // Undoes the writer's escaping (CDATA markers, the five entities, &#x..; byte
  // references in the ANSI code page) and trims.
  static std::string DesfazerEscape(std::string_view text);

  bool FloatIsIntString = false;  // never set by the CF-e reader
  // False: every search scans the text, even where the table could answer (for
  // comparing the two). Takes effect at the next SetArquivo.
  bool UsarTabela = true;
  // The text was laid out as a table (UsarTabela and tags that nest plainly).
  bool TabelaEmUso() const { return tabela_.Valida(); }

 private:
  static constexpr int kNiveis = 11;

  // rExtrai and rConteudo answered from the table; nullopt when the table cannot
  // answer (no table, a group or a tag it does not describe).
  std::optional<std::string_view> ExtrairDaTabela(int nivel, std::string_view TagInicio,
                                                  std::string_view TagFim, int item);
  std::optional<std::string_view> ConteudoDaTabela(std::string_view nome);
  // rConteudo answered by searching the text.
  std::string_view ConteudoDoTexto(std::string_view name);
  // The table's element for `vista`, a group or level, through `elemento`, where it
  // is kept once known (kDesconhecido: not yet asked).
  static constexpr size_t kDesconhecido = SIZE_MAX - 2;
  size_t ElementoDe(std::string_view vista, size_t& elemento) const;

  // Every "<" of the text with the (upper-cased) name after it, in text order, so that
  // a tag is found without scanning the text again.
  // Kept as parallel arrays so that a search runs over the hashes alone; a closing
  // tag's hash differs from its opening one.
  void Indexar();
  // First position of `tag` ("<name..." or "</name...") inside `texto`, a view of the
  // text; npos when absent. Letter case is ignored when `sem_caixa` (then `tag` must be
  // upper case).
  size_t Procurar(std::string_view texto, std::string_view tag, bool sem_caixa);
  // texto.find(tag) for a `tag` that begins with "<", over the marks.
  size_t PrimeiroInicio(std::string_view texto, std::string_view tag);
  // Procurar for up to four tags; posicoes[i] is the place of tags[i]. With
  // `alternativas` the later tags only stand in for the first one and are not looked
  // for once it is found.
  void ProcurarVarias(std::string_view texto, std::initializer_list<std::string_view> tags,
                      bool sem_caixa, size_t* posicoes, bool alternativas = false);
  // The first mark inside `texto` with this name hash and length that `confere`
  // accepts (given the mark's text) and whose tag of `tamanho_tag` characters fits.
  template <class Confere>
  size_t PrimeiraMarca(std::string_view texto, uint32_t hash, uint32_t tamanho_nome,
                       size_t tamanho_tag, Confere confere);

  std::string arquivo_;
  TTabelaXml tabela_;
  std::string_view janela_;
  std::vector<uint32_t> marca_pos_;
  std::vector<uint32_t> marca_hash_;
  std::vector<uint32_t> marca_tamanho_;
  // Marks chained by hash, in text order, for searches over long stretches.
  std::vector<uint32_t> balde_;
  std::vector<uint32_t> proxima_;
  std::vector<uint32_t> anterior_;  // the chains run backwards
  bool indexado_ = false;
  // The marks inside the window, so that searches in an item stay among its own.
  size_t janela_marca_inicio_ = 0;
  size_t janela_marca_fim_ = SIZE_MAX;
  // The window's marks chained by hash (indices relative to janela_marca_inicio_).
  static constexpr uint32_t kBaldesJanela = 256;
  std::array<uint32_t, kBaldesJanela> janela_balde_{};
  std::vector<uint32_t> janela_proxima_;
  std::string_view grupo_;
  std::array<std::string_view, kNiveis> nivel_{};
  // The table's elements of the current group and of each level (level 0: the window).
  size_t grupo_elemento_ = kDesconhecido;
  std::array<size_t, kNiveis> nivel_elemento_{};
  std::string fim_, fim_prefixo_, inicio_;  // rExtrai's tags
  // PrimeiraMarca's last start: the first mark at or after `inicio` among the marks
  // [de, ate).
  struct Busca {
    size_t inicio = SIZE_MAX;
    size_t de = 0, ate = 0;
    size_t indice = 0;
  } busca_;
  // rConteudo's group: its first mark, and the mark where the next field is expected.
  struct GrupoMarcas {
    const char* data = nullptr;
    size_t size = 0;
    size_t lo = 0;
  } grupo_marcas_;
  size_t proximo_ = 0;
  // The element after the last field (group) found in a group (parent): where the
  // next search there looks first.
  struct Proximo {
    size_t pai = TTabelaXml::kNenhum;
    size_t elemento = SIZE_MAX;
  };
  Proximo proximo_campo_;
  Proximo proximo_grupo_;

  // Where the last rExtrai stopped, so that reading items 1, 2, 3... of one parent
  // costs one pass over it.
  struct Cursor {
    int nivel = -1;
    int item = 0;
    const char* parent = nullptr;
    size_t parent_size = 0;
    std::string tag_fim;
    std::string_view resto;  // the search text after cutting item-1 groups
  } cursor_;
};

}  // namespace tarvik::cfe
