#include "cfe/cfe_reader.h"

#include <algorithm>
#include <functional>
#include <string_view>

#include "base/exceptions.h"
#include "base/number_parse.h"
#include "base/text.h"
#include "cfe/grupos.h"

namespace tarvik::cfe {
namespace {

using base::Currency;

// A fixed text searched in a whole coupon. A coupon is mostly tags and "v" names,
// which would stop a first-character search every few bytes; the skip table is made
// once per needle.
class Agulha {
 public:
  explicit Agulha(std::string_view needle) : searcher_(needle.begin(), needle.end()) {}
  // The first place in `text` from `from` on, or npos.
  size_t Em(std::string_view text, size_t from = 0) const {
    if (from > text.size()) return std::string_view::npos;
    auto [at, end] = searcher_(text.begin() + static_cast<std::ptrdiff_t>(from), text.end());
    return at == end && at == text.end() ? std::string_view::npos
                                         : static_cast<size_t>(at - text.begin());
  }

 private:
  std::boyer_moore_horspool_searcher<std::string_view::const_iterator> searcher_;
};

const Agulha kAspasSimples("versao='");
const Agulha kNserieSAT("<nserieSAT>");
const Agulha kDetInicio("<det nItem=");
const Agulha kDetFim("</det>");
const Agulha kTotal("<total");

// Keeps `current` when the text's value is blank.
void assign_unless_blank(std::string& current, std::string value) {
  if (!base::TrimView(value).empty()) current = std::move(value);
}

}  // namespace

template <class G>
void TCFeR::LerGrupo(int nivel, const TGrupo<G>& grupo, G& valores) {
  if (Leitor.rExtrai(nivel, grupo.nome).empty()) return;
  for (const TElemento<G>& e : grupo.elementos) {
    const TCampo<G>& c = e.campo;
    switch (c.tipo) {
      case TCampo<G>::Tipo::kMoeda:
        valores.*c.moeda = Currency::FromDouble(Leitor.rCampoDecimal(e.tag));
        break;
      case TCampo<G>::Tipo::kInteiro:
        valores.*c.inteiro = Leitor.rCampoInt(e.tag);
        break;
      case TCampo<G>::Tipo::kTexto:
        valores.*c.texto = Leitor.rCampoStr(e.tag);
        break;
      case TCampo<G>::Tipo::kCodigo:
        c.codigo.ler(valores, c.codigo.numerico ? std::to_string(Leitor.rCampoInt(e.tag))
                                                : Leitor.rCampoStr(e.tag));
        break;
    }
  }
}

bool TCFeR::LerXml() {
  const std::string& text = Leitor.Arquivo();
  FAspas = kAspasSimples.Em(text) != std::string::npos ? '\'' : '"';
  if (kNserieSAT.Em(text) != std::string::npos) CFe.Clear();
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
  return true;
}

void TCFeR::LerInfCFe() {
  if (Leitor.rExtrai(1, "infCFe").empty()) return;
  TInfCFe& inf = CFe.infCFe;
  inf.ID = base::ReplaceAll(base::UpperCase(Leitor.rAtributo("Id")), "CFE", "");
  if (auto versao = base::ParseDecimalLenient(Leitor.rAtributo("versao")))
    inf.versao = Currency::FromDouble(*versao);
  if (auto versaoSB = base::ParseInt(Leitor.rAtributo("versaoSB"))) inf.versaoSB = *versaoSB;
  if (auto versao = base::ParseDecimalLenient(Leitor.rAtributo("versaoDadosEnt")))
    inf.versaoDadosEnt = Currency::FromDouble(*versao);
}

void TCFeR::LerIde() {
  if (Leitor.rExtrai(1, "ide").empty()) return;
  Tide& ide = CFe.ide;
  ide.cUF = Leitor.rCampoInt("cUF");
  ide.cNF = Leitor.rCampoInt("cNF");
  ide.modelo = Leitor.rCampoInt("mod");
  ide.nserieSAT = Leitor.rCampoInt("nserieSAT");
  ide.nCFe = Leitor.rCampoInt("nCFe");
  ide.SetdEmi(Leitor.rCampoDatCFe("dEmi"));
  ide.SethEmi(Leitor.rCampoHorCFe("hEmi"));
  ide.cDV = Leitor.rCampoInt("cDV");
  bool ok;
  ide.tpAmb = StrToTpAmb(ok, Leitor.rCampoStr("tpAmb"));
  ide.CNPJ = Leitor.rCampoEsp("CNPJ");
  ide.signAC = Leitor.rCampoStr("signAC");
  ide.assinaturaQRCODE = Leitor.rCampoStr("assinaturaQRCODE");
  ide.numeroCaixa = Leitor.rCampoInt("numeroCaixa");
}

void TCFeR::LerEmit() {
  if (Leitor.rExtrai(1, "emit").empty()) return;
  TEmit& emit = CFe.Emit;
  assign_unless_blank(emit.CNPJ, Leitor.rCampoCNPJCPF());
  assign_unless_blank(emit.xNome, Leitor.rCampoStr("xNome"));
  assign_unless_blank(emit.xFant, Leitor.rCampoStr("xFant"));
  assign_unless_blank(emit.IE, Leitor.rCampoStr("IE"));
  assign_unless_blank(emit.IM, Leitor.rCampoStr("IM"));
  bool ok;
  if (std::string code = Leitor.rCampoStr("cRegTrib"); !code.empty())
    emit.cRegTrib = StrToRegTrib(ok, code);
  if (std::string code = Leitor.rCampoStr("cRegTribISSQN"); !code.empty())
    emit.cRegTribISSQN = StrToRegTribISSQN(ok, code);
  if (std::string code = Leitor.rCampoStr("indRatISSQN"); !code.empty())
    emit.indRatISSQN = StrToindRatISSQN(ok, code);

  if (Leitor.rExtrai(2, "enderEmit").empty()) return;
  TenderEmit& e = emit.EnderEmit;
  e.xLgr = Leitor.rCampoStr("xLgr");
  e.nro = Leitor.rCampoStr("nro");
  e.xCpl = Leitor.rCampoStr("xCpl");
  e.xBairro = Leitor.rCampoStr("xBairro");
  e.xMun = Leitor.rCampoStr("xMun");
  e.CEP = Leitor.rCampoInt("CEP");
}

void TCFeR::LerDest() {
  if (Leitor.rExtrai(1, "dest").empty()) return;
  CFe.Dest.CNPJCPF = Leitor.rCampoCNPJCPF();
  CFe.Dest.xNome = Leitor.rCampoStr("xNome");
}

void TCFeR::LerEntrega() {
  if (Leitor.rExtrai(1, "entrega").empty()) return;
  TEntrega& e = CFe.Entrega;
  e.xLgr = Leitor.rCampoStr("xLgr");
  e.nro = Leitor.rCampoStr("nro");
  e.xCpl = Leitor.rCampoStr("xCpl");
  e.xBairro = Leitor.rCampoStr("xBairro");
  e.xMun = Leitor.rCampoStr("xMun");
  e.UF = Leitor.rCampoStr("UF");
}

void TCFeR::LerDet() {
  // Items are read only from the stretch between the first item and the totals.
  std::string_view text = Leitor.Arquivo();
  constexpr std::string_view kDet = "<det nItem=";
  size_t first = kDetInicio.Em(text);
  size_t total = kTotal.Em(text);
  if (first == std::string_view::npos || total == std::string_view::npos || total <= first) return;
  std::string_view stretch = text.substr(first, total - first);

  for (size_t start; (start = kDetInicio.Em(stretch)) != std::string_view::npos;) {
    size_t end = kDetFim.Em(stretch, start);
    end = end == std::string_view::npos ? stretch.size() : end + 6;
    std::string_view item = stretch.substr(start, end - start);
    stretch.remove_prefix(end);

    // The number runs from after "nItem=" and its opening quote to the next quote.
    std::string_view after = item.substr(kDet.size());
    size_t close = after.size() > 1 ? after.find(FAspas, 1) : std::string_view::npos;
    std::string numero(close == std::string_view::npos ? std::string_view()
                                                       : after.substr(1, close - 1));
    std::optional<int> nItem = base::ParseInt(numero);
    if (!nItem) throw base::EConvertError("\"" + numero + "\" não é um valor inteiro válido");

    // Every search of this item stays inside it.
    Leitor.DefinirJanela(item);
    Leitor.rExtrai(1, "det nItem=" + std::string(1, FAspas) + numero + std::string(1, FAspas),
                   "det");
    LerItem(*nItem);
  }
  Leitor.RestaurarJanela();
}

void TCFeR::LerItem(int nItem) {
  TDetCollectionItem& det = CFe.Det.New();
  det.nItem = nItem;
  det.infAdProd = Leitor.rCampoStr("infAdProd");

  bool ok;
  TProd& p = det.Prod;
  Leitor.rExtrai(2, "prod");
  p.cProd = Leitor.rCampoStr("cProd");
  p.cEAN = Leitor.rCampoStr("cEAN");
  p.xProd = Leitor.rCampoStr("xProd");
  p.NCM = Leitor.rCampoStr("NCM");
  if (CFe.infCFe.versao >= kVersao008) p.CEST = Leitor.rCampoStr("CEST");
  p.CFOP = Leitor.rCampoEsp("CFOP");
  p.uCom = Leitor.rCampoStr("uCom");
  p.qCom = Currency::FromDouble(Leitor.rCampoDecimal("qCom"));
  p.vUnCom = Leitor.rCampoDecimal("vUnCom");
  p.vProd = Currency::FromDouble(Leitor.rCampoDecimal("vProd"));
  p.indRegra = StrToindRegra(ok, Leitor.rCampoStr("indRegra"));
  p.vDesc = Currency::FromDouble(Leitor.rCampoDecimal("vDesc"));
  p.vOutro = Currency::FromDouble(Leitor.rCampoDecimal("vOutro"));
  p.vItem = Currency::FromDouble(Leitor.rCampoDecimal("vItem"));
  p.vRatDesc = Currency::FromDouble(Leitor.rCampoDecimal("vRatDesc"));
  p.vRatAcr = Currency::FromDouble(Leitor.rCampoDecimal("vRatAcr"));
  p.EhCombustivel = p.indRegra == irTruncamento;
  for (int n = 1; !Leitor.rExtrai(3, "obsFiscoDet", "", n).empty(); ++n) {
    TobsFiscoDetCollectionItem& obs = p.obsFiscoDet.New();
    obs.xCampoDet = Leitor.rAtributo("xCampoDet");
    obs.xTextoDet = Leitor.rCampoStr("xTextoDet");
  }

  TImposto& imposto = det.Imposto;
  Leitor.rExtrai(2, "imposto");
  imposto.vItem12741 = Currency::FromDouble(Leitor.rCampoDecimal("vItem12741"));
  LerGrupo(3, kGrupoICMS, imposto.ICMS);
  LerGrupo(3, kGrupoPIS, imposto.PIS);
  LerGrupo(3, kGrupoPISST, imposto.PISST);
  LerGrupo(3, kGrupoCOFINS, imposto.COFINS);
  LerGrupo(3, kGrupoCOFINSST, imposto.COFINSST);
  LerGrupo(3, kGrupoISSQN, imposto.ISSQN);
}

void TCFeR::LerTotal() {
  if (Leitor.rExtrai(1, "total").empty()) return;
  TTotal& t = CFe.Total;
  auto amount = [this](std::string_view tag) {
    return Currency::FromDouble(Leitor.rCampoDecimal(tag));
  };
  t.vCFe = amount("vCFe");
  t.vCFeLei12741 = amount("vCFeLei12741");
  LerGrupo(2, kGrupoICMSTot, t.ICMSTot);
  LerGrupo(2, kGrupoISSQNtot, t.ISSQNtot);
  LerGrupo(2, kGrupoDescAcrEntr, t.DescAcrEntr);
}

void TCFeR::LerPagto() {
  if (Leitor.rExtrai(1, "pgto").empty()) return;
  CFe.Pagto.vTroco = Currency::FromDouble(Leitor.rCampoDecimal("vTroco"));
  bool ok;
  for (int n = 1; !Leitor.rExtrai(2, "MP", "", n).empty(); ++n) {
    TMPCollectionItem& mp = CFe.Pagto.New();
    mp.cMP = StrToCodigoMP(ok, Leitor.rCampoStr("cMP"));
    mp.vMP = Currency::FromDouble(Leitor.rCampoDecimal("vMP"));
    mp.cAdmC = Leitor.rCampoInt("cAdmC");
    if (CFe.infCFe.versao >= kVersao009) mp.cAut = Leitor.rCampoStr("cAut");
  }
}

void TCFeR::LerInfAdic() {
  if (Leitor.rExtrai(1, "infAdic").empty()) return;
  CFe.InfAdic.infCpl = Leitor.rCampoStr("infCpl");
  if (CFe.infCFe.versao > kVersao007) return;
  for (int n = 1; !Leitor.rExtrai(2, "obsFisco", "", n).empty(); ++n) {
    TobsFiscoCollectionItem& obs = CFe.InfAdic.obsFisco.New();
    obs.xCampo = Leitor.rAtributo("xCampo");
    obs.xTexto = Leitor.rCampoStr("xTexto");
    TobsFiscoCollectionItem& copia = CFe.obsFisco.New();
    copia.xCampo = obs.xCampo;
    copia.xTexto = obs.xTexto;
  }
}

void TCFeR::LerObsFiscoDocumento() {
  if (CFe.infCFe.versao < kVersao008) return;
  for (int n = 1; !Leitor.rExtrai(1, "obsFisco", "", n).empty(); ++n) {
    TobsFiscoCollectionItem& obs = CFe.obsFisco.New();
    obs.xCampo = Leitor.rAtributo("xCampo");
    obs.xTexto = Leitor.rCampoStr("xTexto");
  }
}

void TCFeR::LerSignature() {
  Leitor.GrupoArquivo();
  TSignature& s = CFe.signature;
  s.URI = Leitor.rAtributo("Reference URI=");
  s.DigestValue = Leitor.rCampoStr("DigestValue");
  s.SignatureValue = Leitor.rCampoStr("SignatureValue");
  s.X509Certificate = Leitor.rCampoStr("X509Certificate");
}

}  // namespace tarvik::cfe
