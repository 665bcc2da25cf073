/*
 * TCFeR fills a TCFe from the XML text held by its Scanner, one group at a time in the fixed order
 * set by LerXml. infCFe is read first because its versao decides what later steps read: CEST from
 * 0.08, cAut from 0.09, and where obsFisco sits. Each Ler step selects a group with rExtrai at a
 * nesting level; when that group is absent, the step returns and leaves the document as it was.
 * Items are read inside a scanner window that is narrowed to one det element at a time. Amounts
 * take an exact integer path for plain decimals.
 */
#include "cfe/cfe_reader.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "base/exceptions.h"
#include "base/number_parse.h"
#include "base/text.h"
#include "cfe/grupos.h"

namespace tarvik::cfe {
namespace {

using base::Currency;

// The text holds "versao='": the coupon quotes its attributes with apostrophes, which
// are rare enough in a coupon to be looked for first.
bool aspas_simples(std::string_view text) {
  constexpr std::string_view kVersao = "versao=";
  // Only apostrophes are visited. The at >= size test keeps substr from starting before the text;
  // for example, in "<infCFe versao='0.08'" the apostrophe after "versao=" matches.
  for (size_t at = text.find('\''); at != std::string_view::npos; at = text.find('\'', at + 1))
    if (at >= kVersao.size() && text.substr(at - kVersao.size(), kVersao.size()) == kVersao)
      return true;
  return false;
}

// A plain decimal "-123.4567" of up to fifteen digits: its digits as an integer and
// the places after the point (-1 without one).
struct DecimalSimples {
  // The digits as one integer, the sign and the point left out: "-12.50" gives 1250.
  int64_t digitos = 0;
  // The number of digits after the point; -1 when the text has no point.
  int casas = -1;
  bool negativo = false;
};

// Accepts only an optional leading minus, then digits with at most one point that follows at least
// one digit. For example, "-12.50" gives {1250, 2, true} and "12" gives {12, -1, false}, while
// "12.", ".5", "+1" and "1e3" give nullopt.
std::optional<DecimalSimples> decimal_simples(std::string_view text) {
  DecimalSimples d;
  d.negativo = !text.empty() && text[0] == '-';
  int digits = 0;
  for (size_t i = d.negativo ? 1 : 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= '0' && c <= '9') {
      // The cap of fifteen digits keeps digitos below 10^15, well inside int64 and exactly
      // representable as a double.
      if (++digits > 15) return std::nullopt;
      d.digitos = d.digitos * 10 + (c - '0');
      // Only digits after the point are counted as places.
      if (d.casas >= 0) ++d.casas;
    } else if (c == '.' && d.casas < 0 && digits > 0) {
      d.casas = 0;
    } else {
      return std::nullopt;
    }
  }
  // digits == 0 rejects "" and "-", and casas == 0 rejects a trailing point such as "7.".
  if (digits == 0 || d.casas == 0) return std::nullopt;
  return d;
}

// Currency::FromDouble(scanner.rCampoDecimal(tag)). An absent field is zero, and plain
// decimals of up to four places, which that reading keeps exact, skip the double.
Currency moeda(TXmlScanner& scanner, std::string_view tag) {
  std::string_view text = scanner.rConteudo(tag);
  // An empty content, whether the field is absent or empty, reads as zero without any parsing.
  if (text.empty()) return Currency();
  std::optional<DecimalSimples> d = decimal_simples(text);
  // Non-plain texts and texts with more than four places go through the double reading. A text
  // that cannot be parsed gives StrToFloatDef's default of 0.
  if (!d || d->casas > 4) return Currency::FromDouble(base::StrToFloatDef(text, 0));
  int64_t raw = d->digitos;
  // Scales to the four places of a Currency raw value: "12.5" gives digitos 125 and casas 1,
  // multiplied by 10 three times to make 125000. A text without a point counts as zero places, so
  // "7" gives 70000.
  for (int p = std::max(d->casas, 0); p < 4; ++p) raw *= 10;
  // The sign is applied after scaling: "-0.5" gives raw -5000.
  return Currency::FromRaw(d->negativo ? -raw : raw);
}

// scanner.rCampoDecimal(tag). A plain decimal's digits are below 2^53 and a power of
// ten up to 10^15 is exact, so their quotient is the correctly rounded value, as the
// general reading gives it.
double decimal(TXmlScanner& scanner, std::string_view tag) {
  std::string_view text = scanner.rConteudo(tag);
  if (text.empty()) return 0;
  std::optional<DecimalSimples> d = decimal_simples(text);
  // Texts outside the plain form, such as exponents or more than fifteen digits, use the general
  // parser and fall back to 0.
  if (!d) return base::StrToFloatDef(text, 0);
  constexpr double kPotencias[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  // A text without a point divides by 10^0. The index never exceeds 15, because casas is at most
  // the digit count; for example, "1.2345" gives 12345 / 1e4.
  double value = static_cast<double>(d->digitos) / kPotencias[std::max(d->casas, 0)];
  return d->negativo ? -value : value;
}

// Keeps `current` when the text's value is blank.
void assign_unless_blank(std::string& current, std::string value) {
  // Only a value that is blank after trimming is skipped, so a blank field in the XML keeps what
  // the document already holds.
  if (!base::TrimView(value).empty()) current = std::move(value);
}

// The street address the issuer's and the delivery's groups share.
template <class Endereco>
void ler_endereco(TXmlScanner& scanner, Endereco& e) {
  // Reads from the group that the caller last selected with rExtrai. UF and CEP differ between the
  // two groups, so each caller reads them itself.
  e.xLgr = scanner.rCampoStr("xLgr");
  e.nro = scanner.rCampoStr("nro");
  e.xCpl = scanner.rCampoStr("xCpl");
  e.xBairro = scanner.rCampoStr("xBairro");
  e.xMun = scanner.rCampoStr("xMun");
}

}  // namespace

// Reads a group from its field table: each element's kind chooses the member pointer to assign.
// When the group is absent, the valores object is left untouched.
template <class G>
void TCFeR::LerGrupo(int nivel, const TGrupo<G>& grupo, G& valores) {
  if (Scanner.rExtrai(nivel, grupo.nome).empty()) return;
  for (const TElemento<G>& e : grupo.elementos) {
    const TCampo<G>& c = e.campo;
    switch (c.tipo) {
      case TCampo<G>::Tipo::kMoeda:
        valores.*c.moeda = moeda(Scanner, e.tag);
        break;
      case TCampo<G>::Tipo::kInteiro:
        valores.*c.inteiro = Scanner.rCampoInt(e.tag);
        break;
      case TCampo<G>::Tipo::kTexto:
        valores.*c.texto = Scanner.rCampoStr(e.tag);
        break;
      case TCampo<G>::Tipo::kCodigo:
        // A numeric code is read as an integer and passed on as that integer's decimal text, so a
        // field "05" reaches ler as "5".
        c.codificado.ler(valores, c.codificado.numerico ? std::to_string(Scanner.rCampoInt(e.tag))
                                                        : Scanner.rCampoStr(e.tag));
        break;
    }
  }
}

bool TCFeR::LerXml() {
  const std::string& text = Scanner.Arquivo();
  // aspas_ must be set before LerDet, which rebuilds each item's opening tag with this quote.
  aspas_ = aspas_simples(text) ? '\'' : '"';
  // Only a device's coupon holds <nserieSAT>, and it replaces the whole document. A sale input
  // lacks it and is laid over the current content.
  if (Scanner.Posicao(text, "<nserieSAT>") != std::string::npos) CFe.Clear();
  LerInfCFe();
  LerIde();
  LerEmit();
  LerDest();
  LerEntrega();
  LerDet();
  LerTotal();
  LerPagto();
  LerInfAdic();
  LerObsFiscoDocumento();
  LerSignature();
  // Always true: every failure leaves the method as an exception.
  return true;
}

void TCFeR::LerInfCFe() {
  if (Scanner.rExtrai(1, "infCFe").empty()) return;
  TInfCFe& inf = CFe.infCFe;
  // The Id is upper-cased and every "CFE" is removed, so "CFe3519..." keeps only the digits that
  // follow.
  inf.ID = base::ReplaceAll(base::UpperCase(Scanner.rAtributo("Id")), "CFE", "");
  // An attribute that is missing or cannot be parsed leaves the version already held.
  if (auto versao = base::ParseDecimalLenient(Scanner.rAtributo("versao")))
    inf.versao = Currency::FromDouble(*versao);
  if (auto versaoSB = base::ParseInt(Scanner.rAtributo("versaoSB"))) inf.versaoSB = *versaoSB;
  if (auto versao = base::ParseDecimalLenient(Scanner.rAtributo("versaoDadosEnt")))
    inf.versaoDadosEnt = Currency::FromDouble(*versao);
}

void TCFeR::LerIde() {
  if (Scanner.rExtrai(1, "ide").empty()) return;
  Tide& ide = CFe.ide;
  ide.cUF = Scanner.rCampoInt("cUF");
  ide.cNF = Scanner.rCampoInt("cNF");
  ide.modelo = Scanner.rCampoInt("mod");
  ide.nserieSAT = Scanner.rCampoInt("nserieSAT");
  ide.nCFe = Scanner.rCampoInt("nCFe");
  // dEmi is set before hEmi. SetdEmi keeps the old time of day, and SethEmi then replaces that
  // time while keeping the new day.
  ide.SetdEmi(Scanner.rCampoDatCFe("dEmi"));
  ide.SethEmi(Scanner.rCampoHorCFe("hEmi"));
  ide.cDV = Scanner.rCampoInt("cDV");
  bool ok;
  // The ok flag is not consulted; whatever StrToTpAmb returns is stored.
  ide.tpAmb = StrToTpAmb(ok, Scanner.rCampoStr("tpAmb"));
  ide.CNPJ = Scanner.rCampoEsp("CNPJ");
  ide.signAC = Scanner.rCampoStr("signAC");
  ide.assinaturaQRCODE = Scanner.rCampoStr("assinaturaQRCODE");
  ide.numeroCaixa = Scanner.rCampoInt("numeroCaixa");
}

void TCFeR::LerEmit() {
  if (Scanner.rExtrai(1, "emit").empty()) return;
  TEmit& emit = CFe.Emit;
  // Issuer fields are replaced only by non-blank values, so a sale input that omits them keeps the
  // configured issuer.
  assign_unless_blank(emit.CNPJ, Scanner.rCampoCNPJCPF());
  assign_unless_blank(emit.xNome, Scanner.rCampoStr("xNome"));
  assign_unless_blank(emit.xFant, Scanner.rCampoStr("xFant"));
  assign_unless_blank(emit.IE, Scanner.rCampoStr("IE"));
  assign_unless_blank(emit.IM, Scanner.rCampoStr("IM"));
  bool ok;
  // A code is converted only when its text is non-empty; otherwise the current enumeration value
  // stays.
  if (std::string code = Scanner.rCampoStr("cRegTrib"); !code.empty())
    emit.cRegTrib = StrToRegTrib(ok, code);
  if (std::string code = Scanner.rCampoStr("cRegTribISSQN"); !code.empty())
    emit.cRegTribISSQN = StrToRegTribISSQN(ok, code);
  if (std::string code = Scanner.rCampoStr("indRatISSQN"); !code.empty())
    emit.indRatISSQN = StrToindRatISSQN(ok, code);

  // enderEmit is a level-2 group inside emit. Without it, the issuer fields above are still kept
  // and only the address is skipped.
  if (Scanner.rExtrai(2, "enderEmit").empty()) return;
  ler_endereco(Scanner, emit.EnderEmit);
  emit.EnderEmit.CEP = Scanner.rCampoInt("CEP");
}

void TCFeR::LerDest() {
  if (Scanner.rExtrai(1, "dest").empty()) return;
  // Unlike emit, the destination is overwritten even by empty texts.
  CFe.Dest.CNPJCPF = Scanner.rCampoCNPJCPF();
  CFe.Dest.xNome = Scanner.rCampoStr("xNome");
}

void TCFeR::LerEntrega() {
  if (Scanner.rExtrai(1, "entrega").empty()) return;
  ler_endereco(Scanner, CFe.Entrega);
  CFe.Entrega.UF = Scanner.rCampoStr("UF");
}

void TCFeR::LerDet() {
  // Items are read only from the stretch between the first item and the totals.
  std::string_view text = Scanner.Arquivo();
  constexpr std::string_view kDet = "<det nItem=";
  size_t first = Scanner.Posicao(text, kDet);
  size_t total = Scanner.Posicao(text, "<total");
  // Items are read only when both markers exist and the totals come after the first item.
  if (first == std::string_view::npos || total == std::string_view::npos || total <= first) return;
  std::string_view stretch = text.substr(first, total - first);

  std::string tag;  // "det nItem="1"", kept across items
  for (size_t start; (start = Scanner.Posicao(stretch, kDet)) != std::string_view::npos;) {
    // Each pass cuts one item from "<det nItem=" through its "</det>" (6 characters), or up to the
    // end of the stretch when no closing tag is found. The stretch then drops that item, so the
    // next search starts after it.
    size_t end = Scanner.Posicao(stretch.substr(start), "</det>");
    end = end == std::string_view::npos ? stretch.size() : start + end + 6;
    std::string_view item = stretch.substr(start, end - start);
    stretch.remove_prefix(end);

    // The number runs from after "nItem=" and its opening quote to the next quote.
    std::string_view after = item.substr(kDet.size());
    // after starts at the opening quote, and the closing quote is searched from index 1. For
    // example, "\"12\">..." gives close 3 and numero "12". A missing quote leaves numero empty,
    // and ParseInt then fails and throws.
    size_t close = after.size() > 1 ? after.find(aspas_, 1) : std::string_view::npos;
    std::string numero(close == std::string_view::npos ? std::string_view()
                                                       : after.substr(1, close - 1));
    std::optional<int> nItem = base::ParseInt(numero);
    if (!nItem) throw base::EConvertError("\"" + numero + "\" não é um valor inteiro válido");

    // Every search of this item stays inside it.
    Scanner.DefinirJanela(item);
    // The tag is rebuilt with the quote detected in LerXml, so rExtrai finds exactly this item's
    // opening tag; "det" is passed separately as the closing name.
    tag.assign("det nItem=").append(1, aspas_).append(numero).append(1, aspas_);
    Scanner.rExtrai(1, tag, "det");
    LerItem(*nItem);
  }
  // The window is lifted once every item is read, so the later groups search the whole text again.
  Scanner.RestaurarJanela();
}

void TCFeR::LerItem(int nItem) {
  // Items are appended; any earlier items stay unless LerXml cleared the document.
  TDetCollectionItem& det = CFe.Det.New();
  det.nItem = nItem;
  // infAdProd is read before prod is selected, so it comes from the level-1 det group.
  det.infAdProd = Scanner.rCampoStr("infAdProd");

  bool ok;
  TProd& p = det.Prod;
  Scanner.rExtrai(2, "prod");
  p.cProd = Scanner.rCampoStr("cProd");
  p.cEAN = Scanner.rCampoStr("cEAN");
  p.xProd = Scanner.rCampoStr("xProd");
  p.NCM = Scanner.rCampoStr("NCM");
  // CEST exists only from layout 0.08 on; for older coupons it keeps the new item's empty value.
  if (CFe.infCFe.versao >= kVersao008) p.CEST = Scanner.rCampoStr("CEST");
  p.CFOP = Scanner.rCampoEsp("CFOP");
  p.uCom = Scanner.rCampoStr("uCom");
  p.qCom = moeda(Scanner, "qCom");
  p.vUnCom = decimal(Scanner, "vUnCom");
  p.vProd = moeda(Scanner, "vProd");
  p.indRegra = StrToindRegra(ok, Scanner.rCampoStr("indRegra"));
  p.vDesc = moeda(Scanner, "vDesc");
  p.vOutro = moeda(Scanner, "vOutro");
  p.vItem = moeda(Scanner, "vItem");
  p.vRatDesc = moeda(Scanner, "vRatDesc");
  p.vRatAcr = moeda(Scanner, "vRatAcr");
  // The fuel flag is derived from the rounding rule: truncation marks a fuel item.
  p.EhCombustivel = p.indRegra == irTruncamento;
  // The n-th occurrence is taken until none is left, so n counts detail observations from 1.
  for (int n = 1; !Scanner.rExtrai(3, "obsFiscoDet", "", n).empty(); ++n) {
    TobsFiscoDetCollectionItem& obs = p.obsFiscoDet.New();
    obs.xCampoDet = Scanner.rAtributo("xCampoDet");
    obs.xTextoDet = Scanner.rCampoStr("xTextoDet");
  }

  TImposto& imposto = det.Imposto;
  // Each tax group is read from its table. An absent group keeps the new item's defaults.
  Scanner.rExtrai(2, "imposto");
  imposto.vItem12741 = moeda(Scanner, "vItem12741");
  LerGrupo(3, kGrupoICMS, imposto.ICMS);
  LerGrupo(3, kGrupoPIS, imposto.PIS);
  LerGrupo(3, kGrupoPISST, imposto.PISST);
  LerGrupo(3, kGrupoCOFINS, imposto.COFINS);
  LerGrupo(3, kGrupoCOFINSST, imposto.COFINSST);
  LerGrupo(3, kGrupoISSQN, imposto.ISSQN);
}

void TCFeR::LerTotal() {
  if (Scanner.rExtrai(1, "total").empty()) return;
  TTotal& t = CFe.Total;
  // vCFe and vCFeLei12741 are read directly from the total group; the subtotal groups follow at
  // level 2.
  t.vCFe = moeda(Scanner, "vCFe");
  t.vCFeLei12741 = moeda(Scanner, "vCFeLei12741");
  LerGrupo(2, kGrupoICMSTot, t.ICMSTot);
  LerGrupo(2, kGrupoISSQNtot, t.ISSQNtot);
  LerGrupo(2, kGrupoDescAcrEntr, t.DescAcrEntr);
}

void TCFeR::LerPagto() {
  if (Scanner.rExtrai(1, "pgto").empty()) return;
  // The change is read while pgto is the selected group, before the MP entries narrow the
  // selection.
  CFe.Pagto.vTroco = moeda(Scanner, "vTroco");
  bool ok;
  for (int n = 1; !Scanner.rExtrai(2, "MP", "", n).empty(); ++n) {
    TMPCollectionItem& mp = CFe.Pagto.New();
    mp.cMP = StrToCodigoMP(ok, Scanner.rCampoStr("cMP"));
    mp.vMP = moeda(Scanner, "vMP");
    mp.cAdmC = Scanner.rCampoInt("cAdmC");
    // cAut exists only from layout 0.09 on.
    if (CFe.infCFe.versao >= kVersao009) mp.cAut = Scanner.rCampoStr("cAut");
  }
}

void TCFeR::LerInfAdic() {
  if (Scanner.rExtrai(1, "infAdic").empty()) return;
  CFe.InfAdic.infCpl = Scanner.rCampoStr("infCpl");
  // From layout 0.08 on, observations sit at document level and LerObsFiscoDocumento reads them.
  if (CFe.infCFe.versao > kVersao007) return;
  // Up to layout 0.07, each observation is also copied into the document-level list, so
  // CFe.obsFisco holds the observations whatever the layout.
  for (int n = 1; !Scanner.rExtrai(2, "obsFisco", "", n).empty(); ++n) {
    TobsFiscoCollectionItem& obs = CFe.InfAdic.obsFisco.New();
    obs.xCampo = Scanner.rAtributo("xCampo");
    obs.xTexto = Scanner.rCampoStr("xTexto");
    TobsFiscoCollectionItem& copia = CFe.obsFisco.New();
    copia.xCampo = obs.xCampo;
    copia.xTexto = obs.xTexto;
  }
}

void TCFeR::LerObsFiscoDocumento() {
  if (CFe.infCFe.versao < kVersao008) return;
  // Document-level observations are level-1 groups, taken by occurrence number until none is left.
  for (int n = 1; !Scanner.rExtrai(1, "obsFisco", "", n).empty(); ++n) {
    TobsFiscoCollectionItem& obs = CFe.obsFisco.New();
    obs.xCampo = Scanner.rAtributo("xCampo");
    obs.xTexto = Scanner.rCampoStr("xTexto");
  }
}

void TCFeR::LerSignature() {
  Scanner.GrupoArquivo();
  TSignature& s = CFe.signature;
  // The URI comes from the "Reference URI=" attribute, while the other three values are element
  // texts.
  s.URI = Scanner.rAtributo("Reference URI=");
  s.DigestValue = Scanner.rCampoStr("DigestValue");
  s.SignatureValue = Scanner.rCampoStr("SignatureValue");
  s.X509Certificate = Scanner.rCampoStr("X509Certificate");
}

}  // namespace tarvik::cfe
