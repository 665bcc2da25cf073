#include "cfe/cfe_writer.h"

#include "base/number_format.h"
#include "base/text.h"
#include "cfe/validacao.h"

namespace tarvik::cfe {
namespace {

using base::Currency;

// "7" -> "007", "12" -> "012" when adjusting; anything else unchanged.
std::string ajustar_nro(std::string_view nro, bool ajustar) {
  std::string value = base::Trim(nro);
  if (ajustar && base::IsAllDigits(value) && value.size() < 3) return base::PadLeft(value, 3, '0');
  return value;
}

bool positive(Currency value) { return value > Currency(); }

template <class... T>
bool any_positive(T... values) {
  return (positive(values) || ...);
}

std::string quoted(std::string_view value) { return "\"" + std::string(value) + "\""; }

// The access key with its "CFe" prefix, as the layout's Id attribute holds it.
std::string id_com_prefixo(const std::string& id) {
  if (id.empty() || base::UpperCase(id).starts_with("CFE")) return id;
  return "CFe" + id;
}

// Restores the blank collapsing option on every path.
class EspacosPreservados {
 public:
  explicit EspacosPreservados(TGeradorOpcoes& opcoes)
      : opcoes_(opcoes), anterior_(opcoes.RetirarEspacos) {
    opcoes_.RetirarEspacos = false;
  }
  ~EspacosPreservados() { opcoes_.RetirarEspacos = anterior_; }
  EspacosPreservados(const EspacosPreservados&) = delete;
  EspacosPreservados& operator=(const EspacosPreservados&) = delete;

 private:
  TGeradorOpcoes& opcoes_;
  bool anterior_;
};

}  // namespace

TCFeW::TCFeW(TCFe& ACFe) : CFe(ACFe) {
  Gerador.FIgnorarTagNivel = "|?xml version|CFe xmlns|infCFe versao|obsCont|obsFisco|";
}

bool TCFeW::GerarXml(bool ApenasTagsAplicacao) {
  Gerador.ArquivoFormatoXML.clear();
  // About 1.3 kB per item plus the document's head and signature, grown once.
  Gerador.ArquivoFormatoXML.reserve(4096 + 1536 * static_cast<size_t>(CFe.Det.Count()));
  FApenasTagsAplicacao = ApenasTagsAplicacao;

  Gerador.wGrupo("CFe", "");
  std::string infCFe = "infCFe";
  if (full()) {
    infCFe += " versao=" + quoted(base::FormatDecimal(CFe.infCFe.versao, 2));
    infCFe += " versaoDadosEnt=" + quoted(base::FormatDecimal(CFe.infCFe.versaoDadosEnt, 2));
    infCFe += " versaoSB=" + quoted(base::PadLeft(std::to_string(CFe.infCFe.versaoSB), 6, '0'));
    infCFe += " Id=" + quoted(id_com_prefixo(CFe.infCFe.ID));
  } else {
    infCFe += " versaoDadosEnt=" + quoted(base::FormatDecimal(CFe.infCFe.versaoDadosEnt, 2));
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
  if (full() && CFe.infCFe.versaoDadosEnt >= kVersao008)
    GerarObsFisco(CFe.obsFisco, "ZA01", "ZA02", "ZA03");
  Gerador.wGrupo("/infCFe");
  GerarSignature();
  Gerador.wGrupo("/CFe");
  return Gerador.ListaDeAlertas.empty();
}

void TCFeW::GerarIde() {
  const Tide& ide = CFe.ide;
  TGerador& g = Gerador;
  g.wGrupo("ide", "B01");
  if (full()) {
    g.wCampo(tcInt, "B02", "cUF", 2, 2, 0, ide.cUF, "Código do UF (Unidade da Federação)");
    if (!ValidarCodigoUF(ide.cUF))
      g.wAlerta("B02", "cUF", "Código do UF (Unidade da Federação)", "Conteúdo inválido");
    g.wCampo(tcInt, "B03", "cNF", 6, 6, 0, ide.cNF, "Número da Nota Fiscal Eletrônica");
    g.wCampo(tcInt, "B04", "mod", 2, 2, 0, ide.modelo, "Modelo");
    g.wCampo(tcInt, "B05", "nserieSAT", 9, 9, 0, ide.nserieSAT, "Série do Documento Fiscal");
    std::string nCFe = base::PadLeft(std::to_string(ide.nCFe), 6, '0');
    g.wCampo(tcInt, "B06", "nCFe", 6, 6, 0, nCFe, "Número do Cupom Fiscal Eletronico");
    g.wCampo(tcDatCFe, "B07", "dEmi", 8, 8, 0, ide.dEmi(), "Data de emissão");
    g.wCampo(tcHorCFe, "B08", "hEmi", 6, 6, 0, ide.hEmi(), "Hora de emissão");
    g.wCampo(tcInt, "B09", "cDV", 1, 1, 0, ide.cDV, "Digito Verificador");
    g.wCampo(tcStr, "B10", "tpAmb", 1, 1, 0, TpAmbToStr(ide.tpAmb), "Identificação do Ambiente");
  }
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
  g.wCampoCNPJCPF("E02", "E03", CFe.Dest.CNPJCPF, false, true);
  g.wCampo(tcStr, "E04", "xNome", 1, 60, 0, CFe.Dest.xNome, "Razão Social ou Nome");
  g.wGrupo("/dest");
}

void TCFeW::GerarEntrega() {
  const TEntrega& e = CFe.Entrega;
  if (e.xLgr.empty() && e.nro.empty() && e.xCpl.empty() && e.xBairro.empty() &&
      e.xMun.empty() && e.UF.empty())
    return;
  TGerador& g = Gerador;
  g.wGrupo("entrega", "G01");
  g.wCampo(tcStr, "G02", "xLgr", 2, 60, 1, e.xLgr, "Logradouro");
  g.wCampo(tcStr, "G03", "nro", 1, 60, 1, ajustar_nro(e.nro, Opcoes.AjustarTagNro), "Número");
  g.wCampo(tcStr, "G04", "xCpl", 1, 60, 0, e.xCpl, "Complemento (Endereço)");
  g.wCampo(tcStr, "G05", "xBairro", 1, 60, 1, e.xBairro, "Bairro");
  g.wCampo(tcStr, "G06", "xMun", 2, 60, 1, e.xMun, "Nome do Município");
  g.wCampo(tcStr, "G07", "UF", 2, 2, 1, e.UF, "Sigla da UF");
  if (!ValidarUF(e.UF)) g.wAlerta("G07", "UF", "Sigla da UF", "Conteúdo inválido");
  g.wGrupo("/entrega");
}

void TCFeW::GerarDet() {
  TGerador& g = Gerador;
  for (int i = 0; i < CFe.Det.Count(); ++i) {
    TDetCollectionItem& item = CFe.Det[i];
    g.wGrupo("det nItem=" + quoted(std::to_string(item.nItem)), "H01");
    GerarProd(item);
    GerarImposto(item.Imposto);
    g.wCampo(tcStr, "V01", "infAdProd", 1, 500, 0, item.infAdProd,
             "Informações adicionais do Produto");
    g.wGrupo("/det");
  }
  if (CFe.Det.Count() > 500)
    g.wAlerta("H02", "nItem", "Numero do item",
              "Número de ocorrências maior que o máximo permitido - Máximo 500");
}

void TCFeW::GerarProd(TDetCollectionItem& item) {
  TProd& p = item.Prod;
  TGerador& g = Gerador;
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
  g.wCampo(tcEsp, "I06", "CFOP", 4, 4, 1, base::Somente_Numeros(p.CFOP), "CFOP");
  g.wCampo(tcStr, "I07", "uCom", 1, 6, 1, p.uCom, "Unidade Comercial");
  g.wCampo(tcDe4, "I08", "qCom", 5, 15, 1, p.qCom, "Quantidade Comercial");
  g.wCampo(tipo_unitario, "I09", "vUnCom", 3, 15, 1, p.vUnCom, "Valor Unitário de Comercialização");
  if (full())
    g.wCampo(tcDe2, "I10", "vProd", 3, 15, 1, p.vProd, "Valor Total Bruto dos Produtos ou Serviços");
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
  if (imposto.ISSQN.cNatOp <= 0)
    GerarICMS(imposto.ICMS);
  else
    GerarISSQN(imposto.ISSQN);
  GerarPIS(imposto.PIS);
  GerarPISST(imposto.PISST);
  GerarCOFINS(imposto.COFINS);
  GerarCOFINSST(imposto.COFINSST);
  g.wGrupo("/imposto");
}

void TCFeW::GerarICMS(const TICMS& icms) {
  TGerador& g = Gerador;
  auto orig = [&] { g.wCampo(tcStr, "N06", "Orig", 1, 1, 1, OrigToStr(icms.orig), "Origem da mercadoria"); };
  auto cst = [&] {
    g.wCampo(tcStr, "N07", "CST", 2, 2, 1, CSTICMSToStr(icms.CST), "Código da situação tributária");
  };
  auto csosn = [&] {
    g.wCampo(tcStr, "N10", "CSOSN", 3, 3, 1, CSOSNIcmsToStr(icms.CSOSN),
             "Código de Situação da Operação – Simples Nacional");
  };
  auto aliquota = [&] {
    g.wCampo(tcDe2, "N08", "pICMS", 3, 5, 1, icms.pICMS, "Alíquota do imposto");
    if (full()) g.wCampo(tcDe2, "N09", "vICMS", 3, 15, 1, icms.vICMS, "Valor do ICMS");
  };

  g.wGrupo("ICMS", "N01");
  if (CFe.Emit.cRegTrib == RTRegimeNormal) {
    switch (icms.CST) {
      case cst00:
      case cst20:
      case cst90:
        g.wGrupo("ICMS00", "N02");
        orig();
        cst();
        aliquota();
        g.wGrupo("/ICMS00");
        break;
      case cst40:
      case cst41:
      case cst50:
      case cst60:
        g.wGrupo("ICMS40", "N03");
        orig();
        cst();
        g.wGrupo("/ICMS40");
        break;
      default:
        break;
    }
  } else {
    switch (icms.CSOSN) {
      case csosn102:
      case csosn300:
      case csosn400:
      case csosn500:
        g.wGrupo("ICMSSN102", "N04");
        orig();
        csosn();
        g.wGrupo("/ICMSSN102");
        break;
      case csosn900:
        g.wGrupo("ICMSSN900", "N05");
        orig();
        csosn();
        aliquota();
        g.wGrupo("/ICMSSN900");
        break;
      default:
        break;
    }
  }
  g.wGrupo("/ICMS");
}

void TCFeW::GerarPIS(const TPIS& pis) {
  TGerador& g = Gerador;
  auto cst = [&] { g.wCampo(tcStr, "Q07", "CST", 2, 2, 1, CSTPISToStr(pis.CST), "Código da situação tributária"); };
  auto vbc = [&] { g.wCampo(tcDe2, "Q08", "vBC", 3, 15, 1, pis.vBC, "Valor da BC do ICMS"); };
  auto ppis = [&] { g.wCampo(tcDe4, "Q09", "pPIS", 5, 5, 1, pis.pPIS, "Alíquota do PIS (em percentual)"); };
  auto qbc = [&](int min) { g.wCampo(tcDe4, "Q11", "qBCProd", min, 16, 1, pis.qBCProd, "BC da CIDE"); };
  auto valiq = [&] {
    g.wCampo(tcDe4, "Q12", "vAliqProd", 5, 15, 1, pis.vAliqProd, "Valor da alíquota (em reais)");
  };
  auto vpis = [&](int min) {
    if (full()) g.wCampo(tcDe2, "Q10", "vPIS", min, 15, 1, pis.vPIS, "Valor do PIS");
  };

  g.wGrupo("PIS", "Q01");
  switch (pis.CST) {
    case pis01:
    case pis02:
    case pis05:
      g.wGrupo("PISAliq", "Q02");
      cst(), vbc(), ppis(), vpis(1);
      g.wGrupo("/PISAliq");
      break;
    case pis03:
      g.wGrupo("PISQtde", "Q03");
      cst(), qbc(1), valiq(), vpis(3);
      g.wGrupo("/PISQtde");
      break;
    case pis04:
    case pis06:
    case pis07:
    case pis08:
    case pis09:
      g.wGrupo("PISNT", "Q04");
      cst();
      g.wGrupo("/PISNT");
      break;
    case pis49:
      g.wGrupo("PISSN", "Q05");
      cst();
      g.wGrupo("/PISSN");
      break;
    default: {
      g.wGrupo("PISOutr", "Q06");
      bool quantidade = positive(pis.vAliqProd + pis.qBCProd);
      if (positive(pis.pPIS + pis.vBC) && quantidade)
        g.wAlerta("Q06", "PISOutr", "Grupo PIS outras operações",
                  "As TAG <vBC> e <pPIS> não podem ser informadas em conjunto com as TAG "
                  "<qBCProd> e <vAliqProd>");
      cst();
      if (quantidade)
        qbc(5), valiq();
      else
        vbc(), ppis();
      vpis(3);
      g.wGrupo("/PISOutr");
      break;
    }
  }
  g.wGrupo("/PIS");
}

void TCFeW::GerarPISST(const TPISST& st) {
  if (!any_positive(st.vBc, st.pPis, st.qBCProd, st.vAliqProd, st.vPIS)) return;
  TGerador& g = Gerador;
  g.wGrupo("PISST", "R01");
  if (!positive(st.vAliqProd + st.qBCProd)) {
    g.wCampo(tcDe2, "R02", "vBC", 3, 15, 0, st.vBc, "Valor da BC do ICMS");
    g.wCampo(tcDe4, "R03", "pPIS", 5, 5, 0, st.pPis, "Alíquota do PIS (em percentual)");
  } else {
    g.wCampo(tcDe4, "R04", "qBCProd", 5, 16, 0, st.qBCProd, "BC da CIDE");
    g.wCampo(tcDe4, "R05", "vAliqProd", 5, 15, 0, st.vAliqProd, "Valor da alíquota (em reais)");
  }
  if (full()) g.wCampo(tcDe2, "R06", "vPIS", 3, 15, 1, st.vPIS, "Valor do PIS");
  g.wGrupo("/PISST");
}

void TCFeW::GerarCOFINS(const TCOFINS& cofins) {
  TGerador& g = Gerador;
  auto cst = [&] {
    g.wCampo(tcStr, "S07", "CST", 2, 2, 1, CSTCOFINSToStr(cofins.CST), "Código da situação tributária");
  };
  auto vbc = [&] { g.wCampo(tcDe2, "S08", "vBC", 3, 15, 1, cofins.vBC, "Valor da BC do ICMS"); };
  auto pcofins = [&] {
    g.wCampo(tcDe4, "S09", "pCOFINS", 5, 5, 1, cofins.pCOFINS, "Alíquota da COFINS (em percentual)");
  };
  auto qbc = [&](int min) { g.wCampo(tcDe4, "S11", "qBCProd", min, 16, 1, cofins.qBCProd, "BC da CIDE"); };
  auto valiq = [&] {
    g.wCampo(tcDe4, "S12", "vAliqProd", 5, 15, 1, cofins.vAliqProd, "Valor da alíquota (em reais)");
  };
  auto vcofins = [&](int min) {
    if (full()) g.wCampo(tcDe2, "S10", "vCOFINS", min, 15, 1, cofins.vCOFINS, "Valor do COFINS");
  };

  g.wGrupo("COFINS", "S01");
  switch (cofins.CST) {
    case cof01:
    case cof02:
    case cof05:
      g.wGrupo("COFINSAliq", "S02");
      cst(), vbc(), pcofins(), vcofins(1);
      g.wGrupo("/COFINSAliq");
      break;
    case cof03:
      g.wGrupo("COFINSQtde", "S03");
      cst(), qbc(1), valiq(), vcofins(3);
      g.wGrupo("/COFINSQtde");
      break;
    case cof04:
    case cof06:
    case cof07:
    case cof08:
    case cof09:
      g.wGrupo("COFINSNT", "S04");
      cst();
      g.wGrupo("/COFINSNT");
      break;
    case cof49:
      g.wGrupo("COFINSSN", "S05");
      cst();
      g.wGrupo("/COFINSSN");
      break;
    default: {
      g.wGrupo("COFINSOutr", "S06");
      bool quantidade = positive(cofins.vAliqProd + cofins.qBCProd);
      if (positive(cofins.pCOFINS + cofins.vBC) && quantidade)
        g.wAlerta("S06", "COFINSOutr", "Grupo COFINS outras operações",
                  "As TAG <vBC> e <pCOFINS> não podem ser informadas em conjunto com as TAG "
                  "<qBCProd> e <vAliqProd>");
      cst();
      if (quantidade)
        qbc(5), valiq();
      else
        vbc(), pcofins();
      vcofins(3);
      g.wGrupo("/COFINSOutr");
      break;
    }
  }
  g.wGrupo("/COFINS");
}

void TCFeW::GerarCOFINSST(const TCOFINSST& st) {
  if (!any_positive(st.vBC, st.pCOFINS, st.qBCProd, st.vAliqProd, st.vCOFINS)) return;
  TGerador& g = Gerador;
  g.wGrupo("COFINSST", "T01");
  if (!positive(st.vAliqProd + st.qBCProd)) {
    g.wCampo(tcDe2, "T02", "vBC", 3, 15, 0, st.vBC, "Valor da BC do ICMS");
    g.wCampo(tcDe4, "T03", "pCOFINS", 5, 5, 0, st.pCOFINS, "Alíquota da COFINS (em percentual)");
  } else {
    g.wCampo(tcDe4, "T04", "qBCProd", 4, 16, 0, st.qBCProd, "BC da CIDE");
    g.wCampo(tcDe4, "T05", "vAliqProd", 4, 15, 0, st.vAliqProd, "Valor da alíquota (em reais)");
  }
  if (full()) g.wCampo(tcDe2, "T06", "vCOFINS", 1, 15, 0, st.vCOFINS, "Valor do COFINS");
  g.wGrupo("/COFINSST");
}

void TCFeW::GerarISSQN(const TISSQN& issqn) {
  if (!any_positive(issqn.vDeducISSQN, issqn.vBC, issqn.vAliq, issqn.vISSQN)) return;
  TGerador& g = Gerador;
  g.wGrupo("ISSQN", "U01");
  g.wCampo(tcDe2, "U02", "vDeducISSQN", 3, 15, 1, issqn.vDeducISSQN, "Valor das deduções para ISSQN");
  if (full()) g.wCampo(tcDe2, "U03", "vBC", 3, 15, 1, issqn.vBC, "Valor da Base de Cálculo do ISSQN");
  g.wCampo(tcDe2, "U04", "vAliq", 5, 5, 1, issqn.vAliq, "Alíquota");
  if (full())
    g.wCampo(tcDe2, "U05", "vISSQN", 3, 15, 1, issqn.vISSQN,
             "Valor do Imposto sobre Serviço de Qualquer Natureza");
  g.wCampo(tcInt, "U06", "cMunFG", 7, 7, 0, issqn.cMunFG, "Código do Município FG");
  if (!ValidarMunicipio(issqn.cMunFG))
    g.wAlerta("U06", "cMunFG", "Código do Município FG", "Conteúdo inválido");
  g.wCampo(tcStr, "U07", "cListServ", 5, 5, 0, issqn.cListServ, "Lista Prestação de Serviços");
  g.wCampo(tcStr, "U08", "cServTribMun", 20, 20, 0, issqn.cServTribMun,
           "Codigo de tributação pelo ISSQN do municipio");
  g.wCampo(tcInt, "U09", "cNatOp", 2, 2, 1, issqn.cNatOp, "Natureza da Operação de ISSQN");
  g.wCampo(tcStr, "U10", "indIncFisc", 1, 1, 1, indIncentivoToStr(issqn.indIncFisc),
           "Indicador de Incentivo Fiscal do ISSQN");
  g.wGrupo("/ISSQN");
}

void TCFeW::GerarTotal() {
  const TTotal& t = CFe.Total;
  TGerador& g = Gerador;
  g.wGrupo("total", "W01");
  if (full()) {
    const TICMSTot& i = t.ICMSTot;
    if (any_positive(i.vICMS, i.vProd, i.vDesc, i.vPIS, i.vCOFINS, i.vPISST, i.vCOFINSST, i.vOutro)) {
      g.wGrupo("ICMSTot", "W02");
      g.wCampo(tcDe2, "W03", "vICMS", 3, 15, 1, i.vICMS, "Valor do ICMS");
      g.wCampo(tcDe2, "W04", "vProd", 3, 15, 1, i.vProd, "Valor Total Bruto dos Produtos ou Serviços");
      g.wCampo(tcDe2, "W05", "vDesc", 3, 15, 1, i.vDesc, "Valor do desconto");
      g.wCampo(tcDe2, "W06", "vPIS", 3, 15, 1, i.vPIS, "Valor do PIS");
      g.wCampo(tcDe2, "W07", "vCOFINS", 3, 15, 1, i.vCOFINS, "Valor do COFINS");
      g.wCampo(tcDe2, "W08", "vPISST", 3, 15, 1, i.vPISST, "Valor do PIS ST");
      g.wCampo(tcDe2, "W09", "vCOFINSST", 3, 15, 1, i.vCOFINSST, "Valor do COFINS ST");
      g.wCampo(tcDe2, "W10", "vOutro", 3, 15, 1, i.vOutro, "Outras Despesas Acessórias");
      g.wGrupo("/ICMSTot");
    }
    g.wCampo(tcDe2, "W11", "vCFe", 3, 15, 1, t.vCFe, "Valor Total do CF-e");
    const TISSQNtot& s = t.ISSQNtot;
    if (any_positive(s.vBC, s.vISS, s.vPIS, s.vCOFINS, s.vPISST, s.vCOFINSST)) {
      g.wGrupo("ISSQNtot", "W12");
      g.wCampo(tcDe2, "W13", "vBC", 3, 15, 1, s.vBC, "Valor da BC do ICMS");
      g.wCampo(tcDe2, "W14", "vISS", 3, 15, 1, s.vISS, "Valor do Imposto sobre Serviço");
      g.wCampo(tcDe2, "W15", "vPIS", 3, 15, 1, s.vPIS, "Valor do PIS");
      g.wCampo(tcDe2, "W16", "vCOFINS", 3, 15, 1, s.vCOFINS, "Valor do COFINS");
      g.wCampo(tcDe2, "W17", "vPISST", 3, 15, 1, s.vPISST, "Valor do PIS ST");
      g.wCampo(tcDe2, "W18", "vCOFINSST", 3, 15, 1, s.vCOFINSST, "Valor do COFINS ST");
      g.wGrupo("/ISSQNtot");
    }
  }
  const TDescAcrEntr& d = t.DescAcrEntr;
  if (any_positive(d.vDescSubtot, d.vAcresSubtot)) {
    g.wGrupo("DescAcrEntr", "W19");
    g.wCampo(tcDe2, "W20", "vDescSubtot", 3, 15, 0, d.vDescSubtot, "Valor de Desconto sobre Subtotal");
    g.wCampo(tcDe2, "W21", "vAcresSubtot", 3, 15, 0, d.vAcresSubtot, "Valor de Acréscimo sobre Subtotal");
    g.wGrupo("/DescAcrEntr");
  }
  g.wCampo(tcDe2, "W22", "vCFeLei12741", 3, 15, 1, t.vCFeLei12741,
           "Valor aproximado dos tributos do CFe-SAT – Lei 12741/12.");
  g.wGrupo("/total");
}

void TCFeW::GerarPagto() {
  TGerador& g = Gerador;
  g.wGrupo("pgto", "WA01");
  if (CFe.Pagto.Count() > 10)
    g.wAlerta("WA02", "MP", "Grupo de informações sobre Pagamento do CFe",
              "Número de ocorrências maior que o máximo permitido - Máximo 10");
  for (const TMPCollectionItem& mp : CFe.Pagto) {
    g.wGrupo("MP", "WA02");
    g.wCampo(tcStr, "WA03", "cMP", 2, 2, 0, CodigoMPToStr(mp.cMP), "Código do Meio de Pagamento");
    g.wCampo(tcDe2, "WA04", "vMP", 3, 15, 1, mp.vMP, "Valor do Meio de Pagamento");
    g.wCampo(tcInt, "WA05", "cAdmC", 3, 3, 0, mp.cAdmC, "Credenciadora de cartão de débito ou crédito");
    if (CFe.infCFe.versaoDadosEnt >= kVersao009)
      g.wCampo(tcStr, "WA07", "cAut", 1, 20, 0, mp.cAut, "Número da Autorização");
    g.wGrupo("/MP");
  }
  if (full()) g.wCampo(tcDe2, "WA06", "vTroco", 3, 15, 1, CFe.Pagto.vTroco, "Valor do troco");
  g.wGrupo("/pgto");
}

void TCFeW::GerarInfAdic() {
  const TInfAdic& info = CFe.InfAdic;
  if (base::TrimView(info.infCpl).empty() && info.obsFisco.empty()) return;
  TGerador& g = Gerador;
  g.wGrupo("infAdic", "Z01");
  {
    EspacosPreservados espacos(g.Opcoes);
    g.wCampo(tcStr, "Z02", "infCpl", 1, 5000, 0, info.infCpl,
             "Informações complementares de interesse do contribuinte");
  }
  if (full() && CFe.infCFe.versaoDadosEnt <= kVersao007)
    GerarObsFisco(info.obsFisco, "Z03", "Z04", "Z05");
  g.wGrupo("/infAdic");
}

void TCFeW::GerarObsFisco(const TobsFiscoCollection& lista, const char* id_lista,
                          const char* id_item, const char* id_texto) {
  TGerador& g = Gerador;
  if (lista.Count() > 10)
    g.wAlerta(id_lista, "obsFisco", "Observações de interesse do fisco",
              "Número de ocorrências maior que o máximo permitido - Máximo 10");
  for (const TobsFiscoCollectionItem& obs : lista) {
    std::string campo = base::Trim(obs.xCampo);
    if (base::Utf8Length(campo) > 20)
      g.wAlerta(id_item, "xCampo", "Identificação do Campo", "Tamanho maior que o máximo permitido");
    if (campo.empty()) g.wAlerta(id_item, "xCampo", "Identificação do Campo", "Nenhum valor informado");
    g.wGrupo("obsFisco xCampo=" + quoted(campo), id_item);
    g.wCampo(tcStr, id_texto, "xTexto", 1, 60, 1, obs.xTexto, "Conteúdo do Campo");
    g.wGrupo("/obsFisco");
  }
}

void TCFeW::GerarSignature() {
  TSignature& s = CFe.signature;
  bool assinada = !s.DigestValue.empty() && !s.SignatureValue.empty() && !s.X509Certificate.empty();
  bool gerar = Opcoes.GerarTagAssinatura == taSempre ||
               (Opcoes.GerarTagAssinatura == taSomenteSeAssinada && assinada) ||
               (Opcoes.GerarTagAssinatura == taSomenteParaNaoAssinada && !assinada);
  if (!gerar) return;
  s.URI = "#CFe" + base::Somente_Numeros(CFe.infCFe.ID);
  s.Gerador().Opcoes.IdentarXML = Gerador.Opcoes.IdentarXML;
  s.Gerador().Opcoes.TamanhoIdentacao = Gerador.Opcoes.TamanhoIdentacao;
  s.GerarXML();
  Gerador.ArquivoFormatoXML += s.Gerador().ArquivoFormatoXML;
}

}  // namespace tarvik::cfe
