/*
 * Builds an unsigned NFC-e from the open sale of a TSat and signs a built note. MontarNfce fills
 * identification from the settings and the journal number, the emitter from the company row, and
 * the items from IBDS_Movit. It then shares the sale's discount and addition among the items,
 * works out each item's taxes and the totals, and adds payments, complementary text, the technical
 * responsible and the key. Item reading and tax calculation are two passes joined by index.
 * AssinarNfce takes the result, refills the key, adds the QR-code data and returns the signed
 * text.
 */
#include "model/gerar_nfce.h"

#include "base/text.h"
#include "model/data_module.h"
#include "model/linhas_venda.h"
#include "model/nfce_mapping.h"
#include "model/sale_mapping.h"
#include "nfe/assinatura.h"
#include "nfe/chave.h"
#include "nfe/qrcode.h"

namespace tarvik::model {
namespace {

constexpr const char* kVerProc = "Tarvik NFC-e 1.0";

// A text, or `padrao` when it has fewer than two characters.
std::string ou(std::string texto, const char* padrao) {
  // For example, " X " trims to "X", which has one character and so yields padrao; an empty text
  // yields padrao too.
  texto = base::Trim(texto);
  return texto.size() < 2 ? padrao : texto;
}

// Digits of a text when their count is in [minimo, maximo]; empty otherwise.
std::string digitos(std::string_view texto, size_t minimo, size_t maximo) {
  std::string d = base::Somente_Numeros(texto);
  // Separators are dropped before counting; for example, "12-34" gives "1234", whose 4 digits are
  // below a minimum of 6 and so yield empty.
  return d.size() >= minimo && d.size() <= maximo ? d : std::string();
}

void PreencherEmitente(const TDataSet& empresa, nfe::TEmit& emit) {
  auto text = [&](const char* coluna) { return empresa.FieldByName(coluna).AsString(); };
  emit.CNPJ = base::Somente_Numeros(text("CNPJ"));
  emit.xNome = ou(text("RAZAO_SOCIAL"), "NAO INFORMADO");
  emit.xFant = base::Trim(text("FANTASIA"));
  if (emit.xFant.size() < 1) emit.xFant.clear();
  // The company's single address column is split into street and number here.
  TLogradouro logradouro = LogradouroDoEndereco(text("ENDERECO"));
  nfe::TenderEmit& e = emit.enderEmit;
  e.xLgr = ou(logradouro.xLgr, "NAO INFORMADO");
  e.nro = logradouro.nro;
  e.xBairro = ou(text("BAIRRO"), "NAO INFORMADO");
  e.cMun = empresa.FieldByName("COD_IBGE").AsInteger();
  e.xMun = ou(text("NOME_CID"), "NAO INFORMADO");
  e.UF = base::UpperCase(base::Trim(text("UF")));
  e.CEP = digitos(text("CEP"), 8, 8);
  e.cPais = 1058;
  e.xPais = "BRASIL";
  e.fone = digitos(text("FONE"), 6, 14);
  std::string ie = base::Somente_Numeros(text("INSC_EST"));
  // Fewer than two digits counts as no registration, so "ISENTO" is sent.
  emit.IE = ie.size() >= 2 ? ie : "ISENTO";
  emit.IM = base::Somente_Numeros(text("INSC_MUN"));
  // CNAE goes only with a municipal registration and only as exactly 7 digits.
  emit.CNAE = emit.IM.empty() ? std::string() : digitos(text("CNAE"), 7, 7);
  // CRT 1 marks the Simples Nacional regime; the item loop below reads CRT == 1 back as `simples`.
  emit.CRT = SimplesNacional(text("FLG_SIMPLES")) ? 1 : 3;
}

}  // namespace

nfe::TinfRespTec ResponsavelTecnico(const TConfiguracao& config) {
  nfe::TinfRespTec r;
  // Only an exact 14-digit CNPJ is kept; anything else empties it and so drops the whole group
  // below.
  r.CNPJ = digitos(config.Sat.CNPJSoftwareHouse, 14, 14);
  r.xContato = config.Nfce.ContatoRespTec;
  r.email = config.Nfce.EmailRespTec;
  r.fone = digitos(config.Nfce.FoneRespTec, 6, 14);
  // The group is optional; a half-filled one would be refused.
  if (r.CNPJ.empty() || r.xContato.size() < 2 || r.email.size() < 6 || r.fone.empty()) return {};
  return r;
}

nfe::TNFe MontarNfce(TSat& sat, const TNumeroNfce& numero) {
  const TConfiguracao& config = sat.Config();
  const TDataSet& movto = *sat.IBDS_Movto;
  const TDataSet& empresa = *sat.IBQ_Empresa;
  auto texto_movto = [&](const char* coluna) { return movto.FieldByName(coluna).AsString(); };
  // The ambiente as a number; 2 is the value the homologação branch below checks for.
  const int tpAmb = static_cast<int>(config.Nfce.Ambiente);

  nfe::TNFe nota;
  nfe::Tide& ide = nota.ide;
  ide.cUF = config.Nfce.UF;
  ide.cNF = numero.cNF;
  ide.natOp = ou(texto_movto("NATUREZA"), "VENDA");
  ide.serie = config.Nfce.Serie;
  ide.nNF = numero.nNF;
  ide.dhEmi = numero.dhEmi;
  ide.cMunFG = empresa.FieldByName("COD_IBGE").AsInteger();
  ide.tpAmb = tpAmb;
  ide.verProc = kVerProc;
  PreencherEmitente(empresa, nota.emit);
  nota.dest = DestinatarioDaVenda(texto_movto("NF_CPF"), texto_movto("NF_NOME"), tpAmb);

  // Items; negative ones (the ERP's discount lines) are not items of the note: their
  // value joins the sale's discount.
  const bool simples = nota.emit.CRT == 1;
  CfopDosTributos cfops(*sat.IBQ_PesqAux);
  double total_negativos = 0;
  // liquidos and taxas get one entry per note item, in the same order as nota.det; the second loop
  // pairs them with the items by index.
  std::vector<Currency> liquidos;
  struct Taxas {
    std::string cod_cst, cod_csosn, cst_pis, cst_cofins;
    Currency taxa_icms, porc_pis, porc_cofins;
  };
  std::vector<Taxas> taxas;
  TDataSet& movit = *sat.IBDS_Movit;
  for (movit.First(); !movit.Eof(); movit.Next()) {
    auto text = [&](const char* coluna) { return movit.FieldByName(coluna).AsString(); };
    auto valor = [&](const char* coluna) {
      return Currency::FromDouble(movit.FieldByName(coluna).AsFloat());
    };
    const double vlr_total = movit.FieldByName("VLR_TOTAL").AsFloat();
    // Negative lines are skipped before emplace_back, so item numbers stay consecutive: rows of
    // 10, -2 and 5 give items 1 and 2, and total_negativos of -2.
    if (vlr_total < 0) {
      total_negativos += vlr_total;
      continue;
    }
    nfe::Tdet& det = nota.det.emplace_back();
    // Taken after emplace_back, so numbering starts at 1.
    det.nItem = static_cast<int>(nota.det.size());
    nfe::TProd& p = det.prod;
    p.cProd = ou(text("COD_PROD"), "0");
    p.cEAN = p.cEANTrib = GtinDoCodigo(text("COD_BARRA"));
    p.xProd = ou(text("NOME_PRODUTO"), "PRODUTO");
    p.NCM = base::Somente_Numeros(text("NCM"));
    p.CEST = digitos(text("COD_CEST"), 7, 7);
    p.CFOP = base::Somente_Numeros(cfops.Cfop(movit.FieldByName("COD_TRIB").AsInteger()));
    p.uCom = p.uTrib = ou(text("UNIDADE"), "UN");
    p.qCom = p.qTrib = valor("QUANT");
    p.vUnCom = p.vUnTrib = valor("VLR_UNIT");
    // The recorded line total is reconciled with quantity times unit price into vProd plus vDesc
    // or vOutro.
    TValorItem v = ValorDoItem(p.qCom, p.vUnCom, valor("VLR_TOTAL"));
    p.vProd = v.vProd;
    p.vDesc = v.vDesc;
    p.vOutro = v.vOutro;
    det.infAdProd = base::Trim(text("OBSERV"));
    // Each item's net value is its weight when the sale-level discount and addition are shared
    // out.
    liquidos.push_back(v.vProd - v.vDesc + v.vOutro);
    taxas.push_back({text("COD_CST"), text("COD_CSOSN"), text("CST_PIS"), text("CST_COFINS"),
                     valor("TAXA_ICMS"), valor("PORC_PIS"), valor("PORC_COFINS")});
  }
  // In homologação only the first item's description is replaced.
  if (tpAmb == 2 && !nota.det.empty()) nota.det[0].prod.xProd = kXProdHomologacao;

  // The sale's discount (with the negative lines) and addition, shared among the items.
  const DescontoAcrescimo subtotal =
      DescontoAcrescimoSubtotal(movto.FieldByName("VLR_DESC").AsFloat(),
                                movto.FieldByName("VLR_ACRES").AsFloat(), total_negativos);
  // The negative lines join the discount as a positive amount: a vDescSubtot of 1.00 and negatives
  // of -2.00 give 3.00.
  const Currency desconto =
      (subtotal.vDescSubtot + Currency::FromDouble(-total_negativos)).RoundedHalfUp(2);
  // Ratear gives one share per entry of liquidos, in the same order, which the loop below indexes
  // with i.
  const std::vector<Currency> descontos = Ratear(desconto, liquidos);
  const std::vector<Currency> acrescimos = Ratear(subtotal.vAcresSubtot.RoundedHalfUp(2), liquidos);

  nfe::TICMSTot& t = nota.total.ICMSTot;
  for (size_t i = 0; i < nota.det.size(); ++i) {
    nfe::Tdet& det = nota.det[i];
    nfe::TProd& p = det.prod;
    // The shares add to the discount and addition that ValorDoItem already gave the item.
    p.vDesc += descontos[i];
    p.vOutro += acrescimos[i];
    // Taxes are computed on the value after sharing, so the item bases and vBC follow the shared
    // discount.
    const Currency base = p.vProd - p.vDesc + p.vOutro;
    const Taxas& x = taxas[i];
    det.imposto.ICMS = IcmsDoItem(simples, x.cod_cst, x.cod_csosn, base, x.taxa_icms);
    det.imposto.PIS = PisDoItem(simples, x.cst_pis, base, x.porc_pis);
    det.imposto.COFINS = CofinsDoItem(simples, x.cst_cofins, base, x.porc_cofins);
    t.vBC += det.imposto.ICMS.vBC;
    t.vICMS += det.imposto.ICMS.vICMS;
    t.vProd += p.vProd;
    t.vDesc += p.vDesc;
    t.vOutro += p.vOutro;
    t.vPIS += det.imposto.PIS.vPIS;
    t.vCOFINS += det.imposto.COFINS.vCOFINS;
  }
  // The note total comes from the summed item values rather than from the sale row.
  t.vNF = t.vProd - t.vDesc + t.vOutro;

  std::vector<std::pair<cfe::TCodigoMP, Currency>> pagamentos;
  for (const Pagamento& p : PagamentosDaVenda(PagamentosDoMovto(movto)))
    pagamentos.emplace_back(p.cMP, p.vMP);
  // Payments are checked against vNF here; the header describes change being handled at this step.
  PreencherPagamentos(pagamentos, t.vNF, nota.pag);

  // Approximate tax; a sale whose tax cannot be worked out carries no text.
  Currency total_valor, total_imposto;
  double percentual = 0;
  std::string mensagem;
  // On failure the message is cleared, so infCpl gets no approximate-tax text.
  if (!sat.CalculaImpostos(movto.FieldByName("CODIGO").AsInteger(), total_valor, total_imposto,
                           percentual, mensagem))
    mensagem.clear();
  nota.infAdic.infCpl = InformacoesComplementaresNfce(
      InformacoesComplementares(texto_movto("OBSERV1"), texto_movto("OBSERV2"),
                                texto_movto("OBSERV3")),
      mensagem);
  nota.infRespTec = ResponsavelTecnico(config);
  // The key is filled already at build time; AssinarNfce fills it again so that changes made after
  // building are reflected.
  nfe::PreencherChave(nota);
  return nota;
}

std::string AssinarNfce(nfe::TNFe& nota, const TConfigNfce& config,
                        const nfe::TCertificadoA1& certificado) {
  nfe::PreencherChave(nota);
  // The QR-code data needs the CSC and its id as well as the certificate.
  nfe::PreencherInfNFeSupl(nota, {config.URLQRCode, config.URLChave, config.IdCSC, config.CSC},
                           certificado);
  return nfe::AssinarNFe(nota, certificado);
}

}  // namespace tarvik::model
