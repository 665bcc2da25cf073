// TSat::GerarSat: the open sale, its items and the company row become the coupon of
// the SAT component, written as the sale XML.

#include "base/text.h"
#include "cfe/cfe.h"
#include "model/data_module.h"
#include "model/linhas_venda.h"
#include "model/sale_mapping.h"
#include "model/sat.h"
#include "sat/pdv_sat.h"

namespace tarvik::model {
namespace {

using base::Currency;

// One row of IBDS_Movit as the coupon item `det`, under the company's regime.
void PreencherItem(const TDataSet& item, bool simples, CfopDosTributos& cfops,
                   cfe::TDetCollectionItem& det) {
  auto text = [&](const char* column) { return item.FieldByName(column).AsString(); };
  auto number = [&](const char* column) { return item.FieldByName(column).AsFloat(); };
  cfe::TProd& prod = det.Prod;
  prod.cProd = text("COD_PROD");
  prod.cEAN = CodigoEAN(text("COD_BARRA"));
  // The CFOP comes from the item's COD_TRIB, looked up through IBQ_PesqAux.
  const std::string& cfop = cfops.Cfop(item.FieldByName("COD_TRIB").AsInteger());
  prod.xProd = text("NOME_PRODUTO");
  prod.NCM = base::Somente_Numeros(text("NCM"));
  prod.CFOP = base::Somente_Numeros(cfop);
  prod.uCom = text("UNIDADE");
  prod.qCom = Currency::FromDouble(number("QUANT"));
  prod.vUnCom = number("VLR_UNIT");
  const std::string cest = text("COD_CEST");
  // CEST goes into the coupon only as an obsFiscoDet entry, only when it is not blank, and
  // untrimmed.
  if (!base::TrimView(cest).empty()) {
    cfe::TobsFiscoDetCollectionItem& obs = prod.obsFiscoDet.Add();
    obs.xCampoDet = "Cod. CEST";
    obs.xTextoDet = cest;
  }

  cfe::TImposto& imposto = det.Imposto;
  const std::string cod_cst = text("COD_CST");
  // Both the origin and the CST come from the same COD_CST text.
  imposto.ICMS.orig = OrigemDoCST(cod_cst);
  imposto.ICMS.CST = CSTDoCST(cod_cst);
  // Under Simples Nacional, PIS and COFINS use the fixed codes pis49 and cof49 with no base or
  // rate, and ICMS uses the CSOSN.
  if (simples) {
    imposto.ICMS.CSOSN = CSOSNDoProduto(text("COD_CSOSN"));
    imposto.PIS.CST = cfe::pis49;
    imposto.COFINS.CST = cfe::cof49;
  } else {
    // pICMS is set only for items whose VLR_ICMS is positive.
    if (number("VLR_ICMS") > 0) imposto.ICMS.pICMS = Currency::FromDouble(number("TAXA_ICMS"));
    const double vlr_total = number("VLR_TOTAL");
    imposto.PIS.CST = CstPisDoProduto(text("CST_PIS"));
    if (const double porc = number("PORC_PIS"); porc > 0) {
      // The base is the item's recorded total, and the rate is a fraction: PORC_PIS 1.65 becomes
      // 0.0165.
      imposto.PIS.vBC = Currency::FromDouble(vlr_total);
      imposto.PIS.pPIS = Currency::FromDouble(porc / 100);
    }
    imposto.COFINS.CST = CstCofinsDoProduto(text("CST_COFINS"));
    if (const double porc = number("PORC_COFINS"); porc > 0) {
      imposto.COFINS.vBC = Currency::FromDouble(vlr_total);
      imposto.COFINS.pCOFINS = Currency::FromDouble(porc / 100);
    }
  }
  det.infAdProd = text("OBSERV");
}

}  // namespace

std::string TSat::GerarSat() {
  // The component and the coupon are reset before filling, so nothing from a previous sale
  // remains.
  PdvSat1->Inicializar();
  cfe::TCFe& cfe = PdvSat1->CFe();
  cfe.IdentarXML = true;
  cfe.TamanhoIdentacao = 3;
  PdvSat1->InicializaCFe();

  // Identification and recipient.
  cfe.ide.numeroCaixa = IBDS_Movto->FieldByName("NRO_ECF").AsInteger();
  const std::string nf_cpf = IBDS_Movto->FieldByName("NF_CPF").AsString();
  // The CPF/CNPJ is set only when CompradorIdentificado accepts it, but the name is always copied.
  if (CompradorIdentificado(nf_cpf)) cfe.Dest.CNPJCPF = nf_cpf;
  cfe.Dest.xNome = IBDS_Movto->FieldByName("NF_NOME").AsString();

  // Items, numbered in reading order.
  const bool simples = SimplesNacional(IBQ_Empresa->FieldByName("FLG_SIMPLES").AsString());
  CfopDosTributos cfops(*IBQ_PesqAux);
  double total_negativos = 0;
  int numero = 0;
  // Here, unlike the NFC-e, negative lines stay as items. Their sum still feeds
  // DescontoAcrescimoSubtotal, and every row is numbered, starting at 1.
  for (IBDS_Movit->First(); !IBDS_Movit->Eof(); IBDS_Movit->Next()) {
    cfe::TDetCollectionItem& det = cfe.Det.Add();
    det.nItem = ++numero;
    const double vlr_total = IBDS_Movit->FieldByName("VLR_TOTAL").AsFloat();
    if (vlr_total < 0) total_negativos += vlr_total;
    PreencherItem(*IBDS_Movit, simples, cfops, det);
  }

  // Approximate tax; a sale whose tax cannot be worked out carries zero.
  Currency total_valor, total_imposto;
  double percentual = 0;
  std::string mensagem;
  // Only on success is vCFeLei12741 set; otherwise it keeps the value InicializaCFe left.
  if (CalculaImpostos(IBDS_Movto->FieldByName("CODIGO").AsInteger(), total_valor, total_imposto,
                      percentual, mensagem))
    cfe.Total.vCFeLei12741 = total_imposto;

  const DescontoAcrescimo subtotal =
      DescontoAcrescimoSubtotal(IBDS_Movto->FieldByName("VLR_DESC").AsFloat(),
                                IBDS_Movto->FieldByName("VLR_ACRES").AsFloat(), total_negativos);
  // The discount and addition are set once on the coupon subtotal, not per item.
  cfe.Total.DescAcrEntr.vDescSubtot = subtotal.vDescSubtot;
  cfe.Total.DescAcrEntr.vAcresSubtot = subtotal.vAcresSubtot;

  for (const Pagamento& pagamento : PagamentosDaVenda(PagamentosDoMovto(*IBDS_Movto))) {
    cfe::TMPCollectionItem& mp = cfe.Pagto.Add();
    mp.cMP = pagamento.cMP;
    mp.vMP = pagamento.vMP;
  }

  cfe.InfAdic.infCpl = InformacoesComplementares(IBDS_Movto->FieldByName("OBSERV1").AsString(),
                                                 IBDS_Movto->FieldByName("OBSERV2").AsString(),
                                                 IBDS_Movto->FieldByName("OBSERV3").AsString());

  // The XML of the filled coupon is returned to the caller.
  return cfe.GerarXML(true);
}

}  // namespace tarvik::model
