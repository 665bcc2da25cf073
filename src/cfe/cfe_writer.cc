/*
 * Builds the CF-e XML for a TCFe through one TGerador. GerarXml clears the output and records
 * which form is wanted; every section writer then checks full() against that flag. It opens CFe
 * and infCFe, calls the section writers in layout order, closes infCFe and appends the signature.
 * Tax and total groups are described as tables, and the GerarGrupo template writes them: it picks
 * a subgroup by issuer regime and code, then selects rows by a bit mask and each row's TQuando.
 * Alerts build up in Gerador.ListaDeAlertas and decide the result. Writing also changes the input:
 * GerarProd sets each item's indRegra and GerarSignature sets signature.URI.
 */
#include "cfe/cfe_writer.h"

#include <bit>
#include <charconv>

#include "base/number_format.h"
#include "base/text.h"
#include "cfe/grupos.h"
#include "cfe/validacao.h"

namespace tarvik::cfe {
namespace {

using base::Currency;

// "7" -> "007", "12" -> "012" when adjusting; anything else unchanged.
std::string ajustar_nro(std::string_view nro, bool ajustar) {
  // The value is trimmed before the digit test, so " 12 " becomes "012". Only all-digit values
  // shorter than three characters are padded: "7A" and "1234" pass through unchanged.
  std::string value = base::Trim(nro);
  if (ajustar && base::IsAllDigits(value) && value.size() < 3) return base::PadLeft(value, 3, '0');
  return value;
}

// Compares against a default-constructed Currency, so zero and negative amounts both count as not
// given.
bool positive(Currency value) { return value > Currency(); }

// An attribute value in double quotes, its markup escaped: a quote in it would end the
// value and break the document.
std::string quoted(std::string_view value) { return "\"" + base::EscapeMarkup(value) + "\""; }

// The access key with its "CFe" prefix, as the layout's Id attribute holds it.
std::string id_com_prefixo(const std::string& id) {
  // The comparison ignores case and looks only at the first three characters, and substr is safe
  // on shorter ids. An empty id stays empty instead of becoming a bare prefix, and an id that
  // already has the prefix is not prefixed twice.
  if (id.empty() || base::SameText(std::string_view(id).substr(0, 3), "CFe")) return id;
  return "CFe" + id;
}

// Restores the blank collapsing option on every path.
class EspacosPreservados {
 public:
  // Saves the generator's current RetirarEspacos and turns it off for the guard's scope. The
  // destructor puts the saved value back even if writing throws, so later fields collapse blanks
  // again.
  explicit EspacosPreservados(TGeradorOpcoes& opcoes)
      : opcoes_(opcoes), anterior_(opcoes.RetirarEspacos) {
    opcoes_.RetirarEspacos = false;
  }
  ~EspacosPreservados() { opcoes_.RetirarEspacos = anterior_; }
  // Copying is deleted so that the saved value is restored exactly once.
  EspacosPreservados(const EspacosPreservados&) = delete;
  EspacosPreservados& operator=(const EspacosPreservados&) = delete;

 private:
  // Held by reference, so the options object must outlive the guard.
  TGeradorOpcoes& opcoes_;
  bool anterior_;
};

// Row `linha` is selected when bit `linha` of the mask is set. For example, a mask of 0b101
// selects rows 0 and 2.
bool escrito(unsigned elementos, size_t linha) { return (elementos >> linha & 1u) != 0; }

// The sum of the amounts among `elementos` (bits by row) written `quando`.
template <class G>
Currency soma(const TGrupo<G>& grupo, const G& valores, unsigned elementos, TQuando quando) {
  Currency total;
  for (size_t i = 0; i < grupo.elementos.size(); ++i) {
    const TElemento<G>& e = grupo.elementos[i];
    // Only money fields add to the sum; selected integer and text rows are ignored even when they
    // are tied to `quando`.
    if (escrito(elementos, i) && e.quando == quando && e.campo.tipo == TCampo<G>::Tipo::kMoeda)
      total = total + valores.*e.campo.moeda;
  }
  return total;
}

template <class G>
bool algum_valor(const TGrupo<G>& grupo, const G& valores) {
  // Ignores both the row mask and TQuando: any positive money field anywhere in the table is
  // enough to keep the group.
  for (const TElemento<G>& e : grupo.elementos)
    if (e.campo.tipo == TCampo<G>::Tipo::kMoeda && positive(valores.*e.campo.moeda)) return true;
  return false;
}

template <class G>
TValor valor_de(const TCampo<G>& campo, const G& valores) {
  switch (campo.tipo) {
    // Each kind reads its own pointer-to-member. Code fields, and any kind not listed here, fall
    // through to the computed code below.
    case TCampo<G>::Tipo::kMoeda:
      return valores.*campo.moeda;
    case TCampo<G>::Tipo::kInteiro:
      return valores.*campo.inteiro;
    case TCampo<G>::Tipo::kTexto:
      return valores.*campo.texto;
    case TCampo<G>::Tipo::kCodigo:
      break;
  }
  // Code fields are computed from the whole values struct and are not read from a single member.
  return campo.codificado.codigo(valores);
}

// The subgroup the values select under the issuer's regime, or none.
template <class G>
const TSubgrupo<G>* selecionado(const TGrupo<G>& grupo, const G& valores, TRegTrib regime) {
  // Subgroups are tried in table order, and the first match wins. A subgroup bound to a regime is
  // skipped under any other regime, and an empty code set matches any code. When nothing matches,
  // GerarGrupo leaves the group empty; the tests show this as <ICMS></ICMS> for CST 10 under the
  // normal regime.
  for (const TSubgrupo<G>& sub : grupo.subgrupos) {
    const TSeletor<G>& s = sub.seletor;
    if (s.regime && *s.regime != regime) continue;
    if (sub.codigos.empty() || sub.codigos.Contem(s.ordinal(valores))) return &sub;
  }
  return nullptr;
}

// "<vBC> e <pPIS>": the tags among `elementos` written `quando`.
template <class G>
std::string tags(const TGrupo<G>& grupo, unsigned elementos, TQuando quando) {
  std::string texto;
  for (size_t i = 0; i < grupo.elementos.size(); ++i) {
    if (!escrito(elementos, i) || grupo.elementos[i].quando != quando) continue;
    // Joins the tag names with " e ", as the alert text needs; for example, rows vBC and pPIS give
    // "<vBC> e <pPIS>".
    if (!texto.empty()) texto += " e ";
    texto += "<" + std::string(grupo.elementos[i].tag) + ">";
  }
  return texto;
}

// What goes inside a group or its selected subgroup.
template <class G>
struct TConteudo {
  // A bit mask over the group's element rows, in the same numbering as escrito. ~0u selects every
  // row.
  unsigned elementos;
  // Decides whether the per-rate rows and the per-quantity rows exclude each other.
  TEscolha escolha;
  // This is nullptr for a group without subgroups.
  const TSubgrupo<G>* subgrupo;  // named in the alert of kUmaBaseComAlerta
};

template <class G>
void gerar_elementos(TGerador& g, bool completo, const TGrupo<G>& grupo, const G& valores,
                     const TConteudo<G>& conteudo) {
  const bool escolhe = conteudo.escolha != TEscolha::kNenhuma;
  // The quantity form wins whenever its selected amounts add up to more than zero. Otherwise the
  // rate form is written.
  const bool quantidade =
      escolhe && positive(soma(grupo, valores, conteudo.elementos, TQuando::kPorQuantidade));
  // The alert is raised only when both forms carry amounts. In the PISOutr test case, vBC 5 and
  // pPIS 1 sit next to qBCProd 1 and vAliqProd 0.5: the alert names both tag lists, and only the
  // quantity rows are written.
  if (conteudo.escolha == TEscolha::kUmaBaseComAlerta && quantidade &&
      positive(soma(grupo, valores, conteudo.elementos, TQuando::kPorAliquota))) {
    const TSubgrupo<G>& sub = *conteudo.subgrupo;
    g.wAlerta(sub.id, sub.nome, sub.descricao,
              "As TAG " + tags(grupo, conteudo.elementos, TQuando::kPorAliquota) +
                  " não podem ser informadas em conjunto com as TAG " +
                  tags(grupo, conteudo.elementos, TQuando::kPorQuantidade));
  }
  // Rows marked kCompleto are dropped from the sale-input form. Without a choice, rate rows and
  // quantity rows are both written.
  auto omitido = [&](TQuando quando) {
    switch (quando) {
      case TQuando::kSempre:
        return false;
      case TQuando::kCompleto:
        return !completo;
      case TQuando::kPorAliquota:
        return escolhe && quantidade;
      case TQuando::kPorQuantidade:
        return escolhe && !quantidade;
    }
    return false;
  };
  // Clearing the lowest set bit each round visits the selected rows in ascending order. For
  // example, 0b1010 gives row 1 and then row 3, so the output keeps table order whatever the mask.
  for (unsigned bits = conteudo.elementos; bits != 0; bits &= bits - 1) {
    const size_t i = static_cast<size_t>(std::countr_zero(bits));
    // Bits are visited in ascending order, so the first bit past the table means no later bit is a
    // row either. This is how ~0u ends after the last row.
    if (i >= grupo.elementos.size()) break;
    const TElemento<G>& e = grupo.elementos[i];
    if (omitido(e.quando)) continue;
    g.wCampo(e.tipo, e.id, e.tag, e.min, e.max, e.ocorrencias, valor_de(e.campo, valores),
             e.descricao);
    // The check runs after the field is written and only adds an alert; it never removes the field
    // by itself.
    if (e.valido && !e.valido(valores)) g.wAlerta(e.id, e.tag, e.descricao, "Conteúdo inválido");
  }
}

}  // namespace

template <class G>
void TCFeW::GerarGrupo(const TGrupo<G>& grupo, const G& valores) {
  // A group marked somente_com_valor vanishes entirely, tags included, when none of its money
  // fields is positive.
  if (grupo.somente_com_valor && !algum_valor(grupo, valores)) return;
  TGerador& g = Gerador;
  g.wGrupo(grupo.nome, grupo.id);
  if (grupo.subgrupos.empty()) {
    // A group without subgroups writes its rows directly, all of them, under its own choice rule.
    gerar_elementos(g, full(), grupo, valores, TConteudo<G>{~0u, grupo.escolha, nullptr});
  } else if (const TSubgrupo<G>* sub = selecionado(grupo, valores, CFe.Emit.cRegTrib)) {
    g.wGrupo(sub->nome, sub->id);
    gerar_elementos(g, full(), grupo, valores, TConteudo<G>{sub->elementos, sub->escolha, sub});
    g.wFimGrupo(sub->nome);
  }
  g.wFimGrupo(grupo.nome);
}

TCFeW::TCFeW(TCFe& ACFe) : CFe(ACFe) {
  // Pipe-delimited start-tag texts that the generator leaves out of the group path it puts in
  // alerts. The alerts the tests expect read "TAG:<CFe><entrega>", with no infCFe in the path.
  Gerador.IgnorarTagNivel = "|?xml version|CFe xmlns|infCFe versao|obsCont|obsFisco|";
}

bool TCFeW::GerarXml(bool ApenasTagsAplicacao) {
  // Clearing first lets one writer produce several documents in a row.
  Gerador.ArquivoFormatoXML.Limpar();
  // About 1.3 kB per item plus the document's head, with its signatures, grown once.
  const TSignature& assinatura = CFe.signature;
  // The estimate only sets capacity. With three items and empty signature strings it reserves 4096
  // + 3 × 1536 = 8704 bytes.
  Gerador.ArquivoFormatoXML.Reservar(
      4096 + 1536 * static_cast<size_t>(CFe.Det.Count()) + CFe.ide.signAC.size() +
      CFe.ide.assinaturaQRCODE.size() + assinatura.DigestValue.size() +
      assinatura.SignatureValue.size() + assinatura.X509Certificate.size());
  Gerador.ArquivoFormatoXML.Acrescentar(Opcoes.Declaracao);
  // This must be set before the first full() call below, because every section writer reads it.
  apenas_tags_aplicacao_ = ApenasTagsAplicacao;

  Gerador.wGrupo("CFe", "");
  // The start tag's text with its attributes, in one string.
  std::string infCFe = "infCFe";
  infCFe.reserve(128);
  auto atributo = [&infCFe](std::string_view nome, std::string_view valor) {
    infCFe.append(" ").append(nome).append("=\"").append(valor).append("\"");
  };
  if (full()) {
    atributo("versao", base::FormatDecimal(CFe.infCFe.versao, 2));
    atributo("versaoDadosEnt", base::FormatDecimal(CFe.infCFe.versaoDadosEnt, 2));
    // versaoSB is zero-padded to six digits, so 10203 becomes "010203".
    atributo("versaoSB", base::PadLeft(std::to_string(CFe.infCFe.versaoSB), 6, '0'));
    atributo("Id", id_com_prefixo(CFe.infCFe.ID));
  } else {
    atributo("versaoDadosEnt", base::FormatDecimal(CFe.infCFe.versaoDadosEnt, 2));
  }
  Gerador.wGrupo(infCFe, "A01");
  GerarIde();
  GerarEmit();
  GerarDest();
  GerarEntrega();
  GerarDet();
  GerarTotal();
  GerarPagto();
  GerarInfAdic();
  // The document-level observation list is written from version 0.08 on. GerarInfAdic writes its
  // own list only up to 0.07.
  if (full() && CFe.infCFe.versaoDadosEnt >= kVersao008)
    GerarObsFisco(CFe.obsFisco, "ZA01", "ZA02", "ZA03");
  Gerador.wGrupo("/infCFe");
  // The signature comes after infCFe closes but still inside CFe.
  GerarSignature();
  Gerador.wGrupo("/CFe");
  // The document is fully written even when alerts exist; the result only reports whether any were
  // collected.
  return Gerador.ListaDeAlertas.empty();
}

void TCFeW::GerarIde() {
  const Tide& ide = CFe.ide;
  TGerador& g = Gerador;
  g.wGrupo("ide", "B01");
  if (full()) {
    g.wCampo(tcInt, "B02", "cUF", 2, 2, 0, ide.cUF, "Código do UF (Unidade da Federação)");
    // The state code is written first and checked afterwards, so an invalid code such as 99 still
    // appears in the output, next to its alert.
    if (!ValidarCodigoUF(ide.cUF))
      g.wAlerta("B02", "cUF", "Código do UF (Unidade da Federação)", "Conteúdo inválido");
    g.wCampo(tcInt, "B03", "cNF", 6, 6, 0, ide.cNF, "Número da Nota Fiscal Eletrônica");
    g.wCampo(tcInt, "B04", "mod", 2, 2, 0, ide.modelo, "Modelo");
    g.wCampo(tcInt, "B05", "nserieSAT", 9, 9, 0, ide.nserieSAT, "Série do Documento Fiscal");
    // The number is zero-padded to six digits, so 27 becomes "000027".
    std::string nCFe = base::PadLeft(std::to_string(ide.nCFe), 6, '0');
    g.wCampo(tcInt, "B06", "nCFe", 6, 6, 0, nCFe, "Número do Cupom Fiscal Eletronico");
    g.wCampo(tcDatCFe, "B07", "dEmi", 8, 8, 0, ide.dEmi(), "Data de emissão");
    g.wCampo(tcHorCFe, "B08", "hEmi", 6, 6, 0, ide.hEmi(), "Hora de emissão");
    // 0 is a check digit like any other: always written.
    g.wCampo(tcInt, "B09", "cDV", 1, 1, 1, ide.cDV, "Digito Verificador");
    g.wCampo(tcStr, "B10", "tpAmb", 1, 1, 0, TpAmbToStr(ide.tpAmb), "Identificação do Ambiente");
  }
  // The tests show that an empty CNPJ comes out as fourteen zeros together with a B11 alert.
  g.wCampoCNPJCPF("B11", "B11", ide.CNPJ, true, true);
  g.wCampo(tcStr, "B12", "signAC", 1, 344, 1, ide.signAC, "Assinatura do Aplicativo Comercial");
  if (full())
    g.wCampo(tcStr, "B13", "assinaturaQRCODE", 344, 344, 0, ide.assinaturaQRCODE,
             "Assinatura Digital para uso em QRCODE");
  g.wCampo(tcInt, "B14", "numeroCaixa", 3, 3, 1, ide.numeroCaixa,
           "Número do Caixa ao qual o SAT está conectado");
  g.wGrupo("/ide");
}

void TCFeW::GerarEmit() {
  const TEmit& emit = CFe.Emit;
  TGerador& g = Gerador;
  g.wGrupo("emit", "C01");
  g.wCampoCNPJCPF("C02", "C02", emit.CNPJ, true, true);
  if (full()) {
    g.wCampo(tcStr, "C03", "xNome", 1, 60, 0, emit.xNome, "Razão Social ou Nome");
    g.wCampo(tcStr, "C04", "xFant", 1, 60, 0, emit.xFant, "Razão Social ou Nome");
    GerarEnderEmit();
  }
  // Padded with blanks for the length checks; the content filter drops them again.
  std::string ie = base::PadRight(base::Trim(base::Somente_Numeros(emit.IE)), 12);
  g.wCampo(tcStrOrig, "C12", "IE", 2, 14, 1, ie, "Inscrição Estadual");
  // A registration made only of blanks counts as absent. cRegTribISSQN depends on this, and is
  // written only when IM is present and a regime other than RTISSNenhum is set.
  bool tem_im = !base::TrimView(emit.IM).empty();
  if (tem_im) g.wCampo(tcStr, "C13", "IM", 1, 15, 1, emit.IM, "Inscrição Municipal");
  if (full())
    g.wCampo(tcInt, "C14", "cRegTrib", 1, 1, 1, RegTribToStr(emit.cRegTrib),
             "Código de Regime Tributário");
  if (tem_im && emit.cRegTribISSQN != RTISSNenhum)
    g.wCampo(tcInt, "C15", "cRegTribISSQN", 1, 1, 1, RegTribISSQNToStr(emit.cRegTribISSQN),
             "Regime Especial de Tributação do ISSQN");
  g.wCampo(tcStr, "C16", "indRatISSQN", 1, 1, 1, indRatISSQNToStr(emit.indRatISSQN),
           "Indicador de rateio do Desconto sobre subtotal entre itens sujeitos à tributação "
           "pelo ISSQN.");
  g.wGrupo("/emit");
}

void TCFeW::GerarEnderEmit() {
  const TenderEmit& e = CFe.Emit.EnderEmit;
  TGerador& g = Gerador;
  g.wGrupo("enderEmit", "C05");
  g.wCampo(tcStr, "C06", "xLgr", 2, 60, 0, e.xLgr, "Logradouro");
  g.wCampo(tcStr, "C07", "nro", 1, 60, 0, ajustar_nro(e.nro, Opcoes.AjustarTagNro), "Número");
  g.wCampo(tcStr, "C08", "xCpl", 1, 60, 0, e.xCpl, "Complemento (Endereço)");
  g.wCampo(tcStr, "C09", "xBairro", 2, 60, 0, e.xBairro, "Bairro");
  g.wCampo(tcStr, "C10", "xMun", 2, 60, 0, e.xMun, "Nome do Município");
  g.wCampo(tcInt, "C11", "CEP", 8, 8, 0, e.CEP, "CEP");
  g.wGrupo("/enderEmit");
}

void TCFeW::GerarDest() {
  TGerador& g = Gerador;
  g.wGrupo("dest", "E01");
  // dest is always written, and stays empty when the buyer has no number or name.
  g.wCampoCNPJCPF("E02", "E03", CFe.Dest.CNPJCPF, false, true);
  g.wCampo(tcStr, "E04", "xNome", 1, 60, 0, CFe.Dest.xNome, "Razão Social ou Nome");
  g.wGrupo("/dest");
}

void TCFeW::GerarEntrega() {
  const TEntrega& e = CFe.Entrega;
  // The group is skipped only when all six fields are empty. A single field, such as UF alone,
  // brings out every mandatory tag, and the empty ones come out as empty tags.
  if (e.xLgr.empty() && e.nro.empty() && e.xCpl.empty() && e.xBairro.empty() && e.xMun.empty() &&
      e.UF.empty())
    return;
  TGerador& g = Gerador;
  g.wGrupo("entrega", "G01");
  g.wCampo(tcStr, "G02", "xLgr", 2, 60, 1, e.xLgr, "Logradouro");
  g.wCampo(tcStr, "G03", "nro", 1, 60, 1, ajustar_nro(e.nro, Opcoes.AjustarTagNro), "Número");
  g.wCampo(tcStr, "G04", "xCpl", 1, 60, 0, e.xCpl, "Complemento (Endereço)");
  g.wCampo(tcStr, "G05", "xBairro", 1, 60, 1, e.xBairro, "Bairro");
  g.wCampo(tcStr, "G06", "xMun", 2, 60, 1, e.xMun, "Nome do Município");
  g.wCampo(tcStr, "G07", "UF", 2, 2, 1, e.UF, "Sigla da UF");
  // The code is written as given before the check, so a lowercase "sp" appears in the output and
  // also raises a G07 alert.
  if (!ValidarUF(e.UF)) g.wAlerta("G07", "UF", "Sigla da UF", "Conteúdo inválido");
  g.wGrupo("/entrega");
}

void TCFeW::GerarDet() {
  TGerador& g = Gerador;
  for (int i = 0; i < CFe.Det.Count(); ++i) {
    TDetCollectionItem& item = CFe.Det[i];
    char det[32] = "det nItem=\"";
    // Digits are written right after the 11-character prefix. The range stops one byte short of
    // the buffer so that the closing quote always fits.
    char* end = std::to_chars(det + 11, det + sizeof det - 1, item.nItem).ptr;
    *end++ = '"';
    g.wGrupo(std::string_view(det, static_cast<size_t>(end - det)), "H01");
    GerarProd(item);
    GerarImposto(item.Imposto);
    g.wCampo(tcStr, "V01", "infAdProd", 1, 500, 0, item.infAdProd,
             "Informações adicionais do Produto");
    g.wGrupo("/det");
  }
  // Every item is written even past 500; the count alert follows the loop.
  if (CFe.Det.Count() > 500)
    g.wAlerta("H02", "nItem", "Numero do item",
              "Número de ocorrências maior que o máximo permitido - Máximo 500");
}

void TCFeW::GerarProd(TDetCollectionItem& item) {
  TProd& p = item.Prod;
  TGerador& g = Gerador;
  // Writing changes the item: fuel items get truncation and a three-decimal unit value. 5.679 is
  // written as 5.679 with T for fuel, and as 5.68 with A otherwise.
  p.indRegra = p.EhCombustivel ? irTruncamento : irArredondamento;
  TTipoCampo tipo_unitario = p.EhCombustivel ? tcDe3 : tcDe2;

  g.wGrupo("prod", "I01");
  g.wCampo(tcStr, "I02", "cProd", 1, 60, 1, p.cProd, "Código do produto ou serviço");
  g.wCampo(tcStr, "I03", "cEAN", 8, 14, 0, p.cEAN, "Código de Barra do Item");
  g.wCampo(tcStr, "I04", "xProd", 1, 120, 1, p.xProd, "Descrição do Produto ou Serviço");
  g.wCampo(tcStr, "I05", "NCM", 2, 8, 0, p.NCM, "Código NCM");
  if (CFe.infCFe.versaoDadosEnt >= kVersao008)
    g.wCampo(tcStr, "I05w", "CEST", 7, 7, 0, p.CEST,
             "Código Identificador da Substitução Tributária");
  // Punctuation is stripped, so "5.102" becomes "5102".
  g.wCampo(tcEsp, "I06", "CFOP", 4, 4, 1, base::Somente_Numeros(p.CFOP), "CFOP");
  g.wCampo(tcStr, "I07", "uCom", 1, 6, 1, p.uCom, "Unidade Comercial");
  g.wCampo(tcDe4, "I08", "qCom", 5, 15, 1, p.qCom, "Quantidade Comercial");
  g.wCampo(tipo_unitario, "I09", "vUnCom", 3, 15, 1, p.vUnCom, "Valor Unitário de Comercialização");
  if (full())
    g.wCampo(tcDe2, "I10", "vProd", 3, 15, 1, p.vProd,
             "Valor Total Bruto dos Produtos ou Serviços");
  g.wCampo(tcStr, "I11", "indRegra", 1, 1, 1, indRegraToStr(p.indRegra),
           "Item do Pedido de Compra da DI – adição");
  g.wCampo(tcDe2, "I12", "vDesc", 3, 15, 0, p.vDesc, "Valor do desconto");
  g.wCampo(tcDe2, "I13", "vOutro", 3, 15, 0, p.vOutro, "Outras Despesas Acessórias");
  if (full()) {
    g.wCampo(tcDe2, "I14", "vItem", 3, 15, 1, p.vItem, "Valor líquido do Item");
    g.wCampo(tcDe2, "I15", "vRatDesc", 3, 15, 0, p.vRatDesc, "Rateio do desconto sobre subtotal");
    g.wCampo(tcDe2, "I16", "vRatAcr", 3, 15, 0, p.vRatAcr, "Rateio do acréscimo sobre subtotal");
  }
  for (const TobsFiscoDetCollectionItem& obs : p.obsFiscoDet) {
    // The field name goes into an attribute and is escaped, so quotes, ampersands and angle
    // brackets cannot end the value early.
    g.wGrupo("obsFiscoDet xCampoDet=" + quoted(obs.xCampoDet), "I18");
    g.wCampo(tcStr, "I19", "xTextoDet", 1, 60, 1, obs.xTextoDet, "Conteúdo do Campo");
    g.wGrupo("/obsFiscoDet");
  }
  g.wGrupo("/prod");
}

void TCFeW::GerarImposto(const TImposto& imposto) {
  TGerador& g = Gerador;
  g.wGrupo("imposto", "M01");
  g.wCampo(tcDe2, "M02", "vItem12741", 3, 15, 0, imposto.vItem12741,
           "Valor aproximado dos tributos do Produto ou serviço – Lei 12741/12");
  // A positive cNatOp marks a service item, so each item carries exactly one of ICMS or ISSQN.
  if (imposto.ISSQN.cNatOp <= 0)
    GerarGrupo(kGrupoICMS, imposto.ICMS);
  else
    GerarGrupo(kGrupoISSQN, imposto.ISSQN);
  GerarGrupo(kGrupoPIS, imposto.PIS);
  GerarGrupo(kGrupoPISST, imposto.PISST);
  GerarGrupo(kGrupoCOFINS, imposto.COFINS);
  GerarGrupo(kGrupoCOFINSST, imposto.COFINSST);
  g.wGrupo("/imposto");
}

void TCFeW::GerarTotal() {
  const TTotal& t = CFe.Total;
  TGerador& g = Gerador;
  g.wGrupo("total", "W01");
  // The ICMS and ISSQN totals and vCFe exist only in the full coupon. DescAcrEntr and vCFeLei12741
  // are written in both forms.
  if (full()) {
    GerarGrupo(kGrupoICMSTot, t.ICMSTot);
    g.wCampo(tcDe2, "W11", "vCFe", 3, 15, 1, t.vCFe, "Valor Total do CF-e");
    GerarGrupo(kGrupoISSQNtot, t.ISSQNtot);
  }
  GerarGrupo(kGrupoDescAcrEntr, t.DescAcrEntr);
  g.wCampo(tcDe2, "W22", "vCFeLei12741", 3, 15, 1, t.vCFeLei12741,
           "Valor aproximado dos tributos do CFe-SAT – Lei 12741/12.");
  g.wGrupo("/total");
}

void TCFeW::GerarPagto() {
  TGerador& g = Gerador;
  g.wGrupo("pgto", "WA01");
  // Exceeding ten payments raises an alert, but every payment is still written.
  if (CFe.Pagto.Count() > 10)
    g.wAlerta("WA02", "MP", "Grupo de informações sobre Pagamento do CFe",
              "Número de ocorrências maior que o máximo permitido - Máximo 10");
  for (const TMPCollectionItem& mp : CFe.Pagto) {
    g.wGrupo("MP", "WA02");
    g.wCampo(tcStr, "WA03", "cMP", 2, 2, 0, CodigoMPToStr(mp.cMP), "Código do Meio de Pagamento");
    g.wCampo(tcDe2, "WA04", "vMP", 3, 15, 1, mp.vMP, "Valor do Meio de Pagamento");
    g.wCampo(tcInt, "WA05", "cAdmC", 3, 3, 0, mp.cAdmC,
             "Credenciadora de cartão de débito ou crédito");
    // cAut exists from layout version 0.09 on.
    if (CFe.infCFe.versaoDadosEnt >= kVersao009)
      g.wCampo(tcStr, "WA07", "cAut", 1, 20, 0, mp.cAut, "Número da Autorização");
    g.wGrupo("/MP");
  }
  // vTroco follows the last MP, in the full coupon only.
  if (full()) g.wCampo(tcDe2, "WA06", "vTroco", 3, 15, 1, CFe.Pagto.vTroco, "Valor do troco");
  g.wGrupo("/pgto");
}

void TCFeW::GerarInfAdic() {
  const TInfAdic& info = CFe.InfAdic;
  // The group is skipped only when infCpl is blank and there are no observations.
  if (base::TrimView(info.infCpl).empty() && info.obsFisco.empty()) return;
  TGerador& g = Gerador;
  g.wGrupo("infAdic", "Z01");
  {
    // Blank collapsing is off just for infCpl, so "Volte  sempre" keeps its double space while
    // other text fields lose theirs.
    EspacosPreservados espacos(g.Opcoes);
    g.wCampo(tcStr, "Z02", "infCpl", 1, 5000, 0, info.infCpl,
             "Informações complementares de interesse do contribuinte");
  }
  // This list belongs inside infAdic only up to version 0.07. From 0.08 GerarXml writes the
  // document-level list after infAdic.
  if (full() && CFe.infCFe.versaoDadosEnt <= kVersao007)
    GerarObsFisco(info.obsFisco, "Z03", "Z04", "Z05");
  g.wGrupo("/infAdic");
}

void TCFeW::GerarObsFisco(const TobsFiscoCollection& lista, const char* id_lista,
                          const char* id_item, const char* id_texto) {
  TGerador& g = Gerador;
  // The count alert does not limit output: all entries are written.
  if (lista.Count() > 10)
    g.wAlerta(id_lista, "obsFisco", "Observações de interesse do fisco",
              "Número de ocorrências maior que o máximo permitido - Máximo 10");
  for (const TobsFiscoCollectionItem& obs : lista) {
    std::string campo = base::Trim(obs.xCampo);
    // The length is counted in UTF-8 characters, not bytes, after trimming, so a 21-character name
    // raises the alert.
    if (base::Utf8Length(campo) > 20)
      g.wAlerta(id_item, "xCampo", "Identificação do Campo",
                "Tamanho maior que o máximo permitido");
    // An empty name raises an alert, but the entry is still written, with xCampo="".
    if (campo.empty())
      g.wAlerta(id_item, "xCampo", "Identificação do Campo", "Nenhum valor informado");
    g.wGrupo("obsFisco xCampo=" + quoted(campo), id_item);
    g.wCampo(tcStr, id_texto, "xTexto", 1, 60, 1, obs.xTexto, "Conteúdo do Campo");
    g.wGrupo("/obsFisco");
  }
}

void TCFeW::GerarSignature() {
  TSignature& s = CFe.signature;
  // The document counts as signed only when all three parts are non-empty.
  bool assinada = !s.DigestValue.empty() && !s.SignatureValue.empty() && !s.X509Certificate.empty();
  // taNunca matches none of the three tests, so under it the signature is never written.
  bool gerar = Opcoes.GerarTagAssinatura == taSempre ||
               (Opcoes.GerarTagAssinatura == taSomenteSeAssinada && assinada) ||
               (Opcoes.GerarTagAssinatura == taSomenteParaNaoAssinada && !assinada);
  if (!gerar) return;
  // Only the ID's digits are used, so an ID stored with or without the "CFe" prefix gives the same
  // URI.
  s.URI.assign("#CFe").append(base::Somente_Numeros(CFe.infCFe.ID));
  // The signature has its own generator, so it is given this writer's indentation and alert
  // settings; its appended text then lines up with the rest, and it obeys the same alert switch.
  s.Gerador().Opcoes.IdentarXML = Gerador.Opcoes.IdentarXML;
  s.Gerador().Opcoes.TamanhoIdentacao = Gerador.Opcoes.TamanhoIdentacao;
  s.Gerador().Opcoes.Alertas = Gerador.Opcoes.Alertas;
  s.GerarXML();
  // Only the signature's text is appended here. This method does not copy that generator's alert
  // list into this writer's list.
  Gerador.ArquivoFormatoXML.Acrescentar(s.Gerador().ArquivoFormatoXML.Texto());
}

}  // namespace tarvik::cfe
