// GerarSat and CalculaImpostos on the seed sales of the test ERP database.
#include <gtest/gtest.h>

#include "base/exceptions.h"
#include "cfe/cfe.h"
#include "cfe/validador_schema.h"
#include "sat/erro.h"
#include "testutil/paths.h"
#include "testutil/venda_fixture.h"

namespace tarvik::model::testing {
namespace {

using base::Currency;
using namespace cfe;

Currency C(double value) { return Currency::FromDouble(value); }

// Device schema against which each generated coupon is validated.
std::string EsquemaVenda() {
  return (testutil::data_dir() / "xsd/deanchored/emissao_cfe_0007.xsd").string();
}

class GerarSatTest : public VendaFixture {};

// Sale, company, whether the device's schema accepts it (157 has negative quantities,
// 158 an item without CFOP: the mapping passes them on as they are).
struct VendaSeed {
  int32_t codmov;
  const char* empresa;
  bool valida;
};
// Expected schema result per seed sale; 157 and 158 are built even though the schema refuses them.
constexpr VendaSeed kVendas[] = {
    {152, "1", true}, {153, "1", true},  {154, "1", true},  {155, "2", true},
    {156, "3", true}, {157, "1", false}, {158, "1", false}, {159, "1", true},
};

// Each sale's XML must equal its stored expected file byte for byte, and validity must match
// valida.
TEST_F(GerarSatTest, EverySeedSaleGivesItsExpectedXml) {
  TARVIK_REQUIRE_DATA("xsd/deanchored/emissao_cfe_0007.xsd");
  for (const VendaSeed& venda : kVendas) {
    SCOPED_TRACE(venda.codmov);
    const std::string xml = Gerar(venda.codmov, venda.empresa);
    EXPECT_EQ(xml, testutil::read_file(VendaEsperada(venda.codmov)));
    const ResultadoValidacao validacao = ValidarSchema(xml, EsquemaVenda());
    EXPECT_EQ(validacao.valido, venda.valida)
        << (validacao.mensagens.empty() ? "" : validacao.mensagens.front());
  }
}

// Twenty items priced with the real table give a tax total with four decimals, 24.8944.
TEST_F(GerarSatTest, TwentyItemSaleWithTheRealIbptTable) {
  TARVIK_REQUIRE_DATA("ibpt/TabelaIBPTaxSP26.1.L.csv");
  UsarTabela(testutil::data_dir() / "ibpt/TabelaIBPTaxSP26.1.L.csv");
  const std::string xml = Gerar(160);
  EXPECT_EQ(xml, testutil::read_file(VendaEsperada(160)));
  EXPECT_TRUE(ValidarSchema(xml, EsquemaVenda()).valido);
  EXPECT_EQ(CFe().Total.vCFeLei12741, C(24.8944));
  EXPECT_EQ(CFe().Det.Count(), 20);
}

// The document keeps its punctuation as stored; a zero CPF in any form, or none, gives "", while
// the name is kept whenever stored (153).
TEST_F(GerarSatTest, RecipientTakesTheCpfAsStoredUnlessItIsZeros) {
  struct Caso {
    int32_t codmov;
    const char* CNPJCPF;
    const char* xNome;
  } casos[] = {
      {152, "111.444.777-35", "CONSUMIDOR TESTE"},
      {153, "", "MARIA DA SILVA"},  // "00000000000"
      {154, "", ""},                // "000.000.000-00", no name
      {155, "11.222.333/0001-81", "EMPRESA CLIENTE LTDA"},
      {158, "", ""},  // empty
  };
  for (const Caso& caso : casos) {
    Gerar(caso.codmov);
    EXPECT_EQ(CFe().Dest.CNPJCPF, caso.CNPJCPF) << caso.codmov;
    EXPECT_EQ(CFe().Dest.xNome, caso.xNome) << caso.codmov;
  }
}

TEST_F(GerarSatTest, ItemsOfSale154) {
  Gerar(154);
  struct Item {
    int nItem;
    const char* cEAN;
    const char* NCM;
    const char* CFOP;
    int64_t qCom;
    TOrigemMercadoria orig;
    TCSTIcms CST;
    TCstPis pis;
    int64_t pPIS;
    int obs;
  } itens[] = {
      // Bar code with blanks kept as stored; CEST 0300700 as an observation.
      {1, "  7894900011517 ", "22021000", "5102", 20000, oeEstrangeiraAdquiridaBrasil, cst60, pis04,
       0, 1},
      // "00" bar code; tax rule 2; 1.23456; PIS 99 at 0.65 %; CEST of blanks.
      {2, "", "85061019", "5405", 12346, oeEstrangeiraImportacaoDireta, cst41, pis99, 65, 0},
      // 14-character bar code; COD_CST "60"; 0.03125 to even.
      {3, "", "73181500", "5102", 312, oeNacional, cst00, pis01, 0, 0},
      // EAN-8; COD_CST "002"; 0.09375 to even.
      {4, "12345670", "48211000", "5102", 938, oeNacional, cst00, pis01, 165, 0},
  };
  ASSERT_EQ(CFe().Det.Count(), 4);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const TDetCollectionItem& det = CFe().Det[i];
    EXPECT_EQ(det.nItem, itens[i].nItem);
    EXPECT_EQ(det.Prod.cEAN, itens[i].cEAN);
    EXPECT_EQ(det.Prod.NCM, itens[i].NCM);
    EXPECT_EQ(det.Prod.CFOP, itens[i].CFOP);
    EXPECT_EQ(det.Prod.qCom.raw(), itens[i].qCom);
    EXPECT_EQ(det.Imposto.ICMS.orig, itens[i].orig);
    EXPECT_EQ(det.Imposto.ICMS.CST, itens[i].CST);
    EXPECT_EQ(det.Imposto.PIS.CST, itens[i].pis);
    EXPECT_EQ(det.Imposto.PIS.pPIS.raw(), itens[i].pPIS);
    EXPECT_EQ(det.Prod.obsFiscoDet.Count(), itens[i].obs);
    // CEST never fills the item's field; for item 1 it goes to obsFiscoDet instead.
    EXPECT_TRUE(det.Prod.CEST.empty());
  }
  EXPECT_EQ(CFe().Det[0].Prod.obsFiscoDet[0].xCampoDet, "Cod. CEST");
  EXPECT_EQ(CFe().Det[0].Prod.obsFiscoDet[0].xTextoDet, "0300700");
  // An ICMS rate without ICMS value is not taken; with a value it is.
  EXPECT_EQ(CFe().Det[2].Imposto.ICMS.pICMS, Currency());
  EXPECT_EQ(CFe().Det[3].Imposto.ICMS.pICMS, C(12));
  EXPECT_EQ(CFe().Det[3].Imposto.PIS.vBC, C(1.50));
  EXPECT_EQ(CFe().Det[1].Imposto.COFINS.pCOFINS, C(0.03));
  EXPECT_EQ(CFe().ide.numeroCaixa, 2);
  EXPECT_EQ(CFe().InfAdic.infCpl, "A  B");
}

// Under Simples Nacional each item takes its CSOSN and PIS/COFINS 49 with zero base and zero ICMS
// rate.
TEST_F(GerarSatTest, SimplesNacionalTakesCsosnAndPisCofins49) {
  Gerar(155, "2");
  EXPECT_EQ(CFe().Emit.cRegTrib, RTSimplesNacional);
  const TCSOSNIcms csosn[] = {csosn102, csosn500, csosn900};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const TImposto& imposto = CFe().Det[i].Imposto;
    EXPECT_EQ(imposto.ICMS.CSOSN, csosn[i]);
    EXPECT_EQ(imposto.PIS.CST, pis49);
    EXPECT_EQ(imposto.COFINS.CST, cof49);
    EXPECT_EQ(imposto.PIS.vBC, Currency());
    EXPECT_EQ(imposto.ICMS.pICMS, Currency());  // VLR_ICMS is not looked at
  }
}

// Company 3 is in the normal regime: CST is used, CSOSN stays empty and its 5 % rate is taken.
TEST_F(GerarSatTest, LowerCaseSIsTheNormalRegime) {
  Gerar(156, "3");
  EXPECT_EQ(CFe().Emit.cRegTrib, RTRegimeNormal);
  EXPECT_EQ(CFe().Det[0].Imposto.ICMS.CSOSN, csosnVazio);
  EXPECT_EQ(CFe().Det[0].Imposto.ICMS.pICMS, C(5));
  EXPECT_EQ(CFe().Det[0].Imposto.PIS.CST, pis01);  // CST_PIS "X1"
}

// Expected tax, subtotal discount or addition and payments per sale, e.g. 153: 100.00 less 10 paid
// as 20 cash plus 70 card; 157: 1.50 added and 16.50 paid.
TEST_F(GerarSatTest, TotalsAndPaymentsOfTheSeedSales) {
  struct Caso {
    int32_t codmov;
    const char* empresa;
    double vCFeLei12741, vDescSubtot, vAcresSubtot;
    std::vector<std::pair<TCodigoMP, double>> pagamentos;
  } casos[] = {
      {152, "1", 6.5425, 0, 0, {{mpDinheiro, 50}}},
      {153, "1", 14.463, 10, 0, {{mpDinheiro, 20}, {mpCartaodeCredito, 70}}},
      {159, "1", 15.2665, 5, 0, {{mpDinheiro, 95}}},
      {154, "1", 4.1968, 0, 0, {{mpCheque, 31.93}}},  // NCMs stored with dots
      {155, "2", 3.49, 0, 0, {{mpCheque, 35}}},
      {156, "3", 0, 0, 0, {{mpDinheiro, 48}}},
      {157, "1", 2.409, 0, 1.5, {{mpCartaodeDebito, 10}, {mpCreditoLoja, 6.5}}},
      {158, "1", 0, 0, 0, {{mpDinheiro, 13.01}}},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.codmov);
    Gerar(caso.codmov, caso.empresa);
    EXPECT_EQ(CFe().Total.vCFeLei12741, C(caso.vCFeLei12741));
    EXPECT_EQ(CFe().Total.DescAcrEntr.vDescSubtot, C(caso.vDescSubtot));
    EXPECT_EQ(CFe().Total.DescAcrEntr.vAcresSubtot, C(caso.vAcresSubtot));
    ASSERT_EQ(CFe().Pagto.Count(), static_cast<int>(caso.pagamentos.size()));
    for (int k = 0; k < CFe().Pagto.Count(); ++k) {
      EXPECT_EQ(CFe().Pagto[k].cMP, caso.pagamentos[k].first) << k;
      EXPECT_EQ(CFe().Pagto[k].vMP, C(caso.pagamentos[k].second)) << k;
    }
  }
}

// TSat::CalculaImpostos on seed sales; the worked examples of the calculation itself
// are in calcula_impostos_test.cc.
class TSatCalculaImpostosTest : public VendaFixture {
 protected:
  struct Resultado {
    bool ok;
    Currency TotalValor, TotalImposto;
    double PercentualImposto;
    std::string MensagemSaida;
  };
  // CalculaImpostos on an opened sale; the out values start at markers, so that
  // values left alone show.
  Resultado Calcular(int32_t codmov, const std::string& empresa = "") {
    Abrir(codmov, empresa);
    // Outputs start at markers (-1, "marcador"), so an output the call never wrote still shows its
    // marker afterwards.
    Resultado r{false, C(-1), C(-1), -1, "marcador"};
    r.ok = sat->CalculaImpostos(codmov, r.TotalValor, r.TotalImposto, r.PercentualImposto,
                                r.MensagemSaida);
    return r;
  }
};

// Only products count: tax 3.49 on 25.00 is the 13,96 % in the message.
TEST_F(TSatCalculaImpostosTest, NivelTenTaxesOnlyProducts) {
  const Resultado r = Calcular(155, "2");  // the service item (10.00) is left out
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.TotalValor, C(25));
  EXPECT_EQ(r.TotalImposto, C(3.49));
  EXPECT_EQ(r.MensagemSaida, "Valor Aprox Tributos R$ 3,49 (13,96%) -  Fonte IBPT");
}

TEST_F(TSatCalculaImpostosTest, TheSameSaleForACompanyWithoutTheFilterMissesTheService) {
  const Resultado r = Calcular(155, "1");  // NIVEL 1: the service has no NCM
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.MensagemSaida, "12;");
}

// No sale row: false, and the message marker is replaced by "".
TEST_F(TSatCalculaImpostosTest, ASaleWithoutRowGivesFalse) {
  const Resultado r = Calcular(999999);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.MensagemSaida, "");
}

// Each table problem gives false, an empty message and TotalImposto left at its -1 marker; the
// file is removed first so earlier cases leave nothing behind.
TEST_F(TSatCalculaImpostosTest, TableProblemsGiveFalseWithAnEmptyMessage) {
  struct Caso {
    const char* nome;
    const char* conteudo;  // nullptr: no file
  } casos[] = {
      {"ausente", nullptr},
      {"vazia", ""},
      {"so cabecalho", "codigo;ex;tipo;descricao;nacionalfederal\n"},
      {"linhas rejeitadas", "cabecalho\n10063021;;0;Arroz;13,45;1;2;3;x;y;z;w;v;\n"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    std::filesystem::remove(dir / "IBPTax" / "IBPTax.csv");
    if (caso.conteudo) testutil::write_file(dir / "IBPTax" / "IBPTax.csv", caso.conteudo);
    const Resultado r = Calcular(153);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.MensagemSaida, "");
    EXPECT_EQ(r.TotalImposto, C(-1));
  }
}

// The table is read again on each call: both rows at 10,00 give 9.00, 10 % of the 90.00 of sale
// 153.
TEST_F(TSatCalculaImpostosTest, AChangedTableIsSeenByTheNextCall) {
  ASSERT_TRUE(Calcular(153).ok);
  testutil::write_file(dir / "IBPTax" / "IBPTax.csv",
                       "cabecalho\n"
                       "10063021;;0;Arroz;10,00;0;0;0;01/01/2026;30/06/2026;K;1;F\n"
                       "09012100;;0;Cafe;10,00;0;0;0;01/01/2026;30/06/2026;K;1;F\n");
  const Resultado r = Calcular(153);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.TotalImposto, C(9));
}

// A missing table still yields the coupon and its two items, with tax 0.00.
TEST_F(GerarSatTest, CouponIsBuiltWithZeroTaxWhenTheTableIsMissing) {
  std::filesystem::remove(dir / "IBPTax" / "IBPTax.csv");
  const std::string xml = Gerar(153);
  EXPECT_EQ(CFe().Total.vCFeLei12741, Currency());
  EXPECT_NE(xml.find("<vCFeLei12741>0.00</vCFeLei12741>"), std::string::npos);
  EXPECT_EQ(CFe().Det.Count(), 2);
}

// No sale row: no det elements and one payment of zero.
TEST_F(GerarSatTest, ASaleWithoutRowGivesACouponWithoutItems) {
  const std::string xml = Gerar(999999);
  EXPECT_EQ(CFe().Det.Count(), 0);
  EXPECT_EQ(xml.find("<det"), std::string::npos);
  ASSERT_EQ(CFe().Pagto.Count(), 1);
  EXPECT_EQ(CFe().Pagto[0].vMP, Currency());
}

TEST_F(GerarSatTest, TextWhereANumberIsReadStopsWithAConversionError) {
  const std::string anterior = Gerar(152);
  std::string xml = anterior;
  // The items' statement with a text column QUANT before the item's own: the first
  // column of a name is the one read.
  std::vector<std::string> sql = dm->IBDS_Movit.SQL();
  // Replaces the leading "SELECT " so a text QUANT column comes first; being read first, it makes
  // conversion fail.
  sql[0].replace(0, 7, "SELECT 'dois' QUANT, ");
  dm->IBDS_Movit.SetSQL(sql);
  dm->IBDS_Movit.Open();
  EXPECT_THROW(xml = sat->GerarSat(), base::EConvertError);
  // The exception leaves before the assignment, so xml keeps the earlier coupon.
  EXPECT_EQ(xml, anterior);
}

TEST_F(GerarSatTest, ACompanyCodeThatIsNoNumberIsAConversionError) {
  EXPECT_THROW(Abrir(152, "1a"), base::EConvertError);
}

TEST_F(GerarSatTest, AFailingStartLeavesTheXmlAsItWas) {
  const std::string anterior = Gerar(152);
  std::string xml = anterior;
  // The ini names a library path that does not exist; AjustaPdvSat applies it, and GerarSat then
  // fails with EPdvSATErro.
  EscreverIni("Dll2=/nao/existe/libsat.so\r\n");
  Abrir(153);
  sat->AjustaPdvSat();
  EXPECT_THROW(xml = sat->GerarSat(), sat::EPdvSATErro);
  EXPECT_EQ(xml, anterior);
}

TEST_F(GerarSatTest, WithoutModelTheComponentRefusesToStart) {
  // With Modelo=0 GerarSat throws before returning, so xml stays empty.
  EscreverIni("Modelo=0\r\n");
  Abrir(152);
  sat->AjustaPdvSat();
  std::string xml;
  try {
    xml = sat->GerarSat();
    FAIL() << "no error";
  } catch (const sat::EPdvSATErro& error) {
    EXPECT_STREQ(error.what(), "Modelo de SAT não definido");
  }
  EXPECT_TRUE(xml.empty());
}

}  // namespace
}  // namespace tarvik::model::testing
