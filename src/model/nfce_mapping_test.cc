/*
 * Table-driven checks of each NFC-e rule, with amounts built from doubles through C; every failing
 * case prints its input so the row can be found.
 */
#include "model/nfce_mapping.h"

#include <gtest/gtest.h>

#include "base/exceptions.h"

namespace tarvik::model {
namespace {

Currency C(double v) { return Currency::FromDouble(v); }

// 8-, 13- and 14-digit codes pass with a right check digit and surrounding blanks trimmed; a wrong
// check digit, seven digits, an empty code or a letter inside give SEM GTIN.
TEST(NfceMapping, Gtin) {
  struct {
    const char* codigo;
    const char* cEAN;
  } casos[] = {
      {"7891000100103", "7891000100103"},
      {" 7891000100103 ", "7891000100103"},
      {"7891000100104", "SEM GTIN"},  // wrong check digit
      {"96385074", "96385074"},
      {"1234567", "SEM GTIN"},
      {"", "SEM GTIN"},
      {"78910001001A3", "SEM GTIN"},
      {"17891000100100", "17891000100100"},
  };
  for (const auto& c : casos) EXPECT_EQ(GtinDoCodigo(c.codigo), c.cEAN) << c.codigo;
}

// The second case splits at its last comma because "CONJ 5" holds a digit; the third has no digit
// there and stays whole; "12A" is kept with its letter.
TEST(NfceMapping, StreetAndNumber) {
  struct {
    const char* endereco;
    const char* xLgr;
    const char* nro;
  } casos[] = {
      {"RUA DAS FLORES, 100", "RUA DAS FLORES", "100"},
      {"AV. PAULISTA, 1000, CONJ 5", "AV. PAULISTA, 1000", "CONJ 5"},
      {"AV. PAULISTA, 1000, FUNDOS", "AV. PAULISTA, 1000, FUNDOS", "S/N"},  // no digit after
      {"RUA SEM NUMERO", "RUA SEM NUMERO", "S/N"},
      {"  RUA B ,  12A ", "RUA B", "12A"},
  };
  for (const auto& c : casos) {
    TLogradouro l = LogradouroDoEndereco(c.endereco);
    EXPECT_EQ(l.xLgr, c.xLgr) << c.endereco;
    EXPECT_EQ(l.nro, c.nro) << c.endereco;
  }
}

// Every case uses base 10 and rate 18, so CST 00 gives 10 × 18 / 100 = 1.80; Simples rows never
// carry a value, and the expected origins follow the SAT rules' reading of COD_CST.
TEST(NfceMapping, IcmsByRegime) {
  struct {
    bool simples;
    const char* cod_cst;
    const char* cod_csosn;
    const char* grupo;
    int orig;
    double vICMS;
  } casos[] = {
      {true, "000", "102", "ICMSSN102", 0, 0}, {true, "100", "", "ICMSSN102", 1, 0},
      {true, "060", "500", "ICMSSN500", 0, 0}, {true, "000", "400", "ICMSSN102", 0, 0},
      {false, "000", "", "ICMS00", 0, 1.80},   {false, "240", "", "ICMS40", 2, 0},
      {false, "041", "", "ICMS40", 0, 0},      {false, "060", "102", "ICMS60", 0, 0},
      {false, "0", "", "ICMS00", 0, 1.80},  // unknown: 00, as the SAT rules read it
  };
  for (const auto& c : casos) {
    nfe::TICMS icms = IcmsDoItem(c.simples, c.cod_cst, c.cod_csosn, C(10), C(18));
    EXPECT_EQ(icms.Grupo(), c.grupo) << c.cod_cst << "/" << c.cod_csosn;
    EXPECT_EQ(icms.orig, c.orig) << c.cod_cst;
    EXPECT_EQ(icms.vICMS, C(c.vICMS)) << c.cod_cst;
  }
  // CSOSN 900 under Simples and CST 20 under regime normal have no group and must throw.
  EXPECT_THROW(IcmsDoItem(true, "000", "900", C(10), C(18)), base::EPdvException);
  EXPECT_THROW(IcmsDoItem(false, "020", "", C(10), C(18)), base::EPdvException);
  // vICMS in cents, halves up: 33.33 × 18% = 5.9994.
  EXPECT_EQ(IcmsDoItem(false, "000", "", C(33.33), C(18)).vICMS, C(6.00));
}

// Simples gives CST 49 with no value; under regime normal 1.65% of 100 is 1.65, CST 06 carries no
// base, and an unknown code falls back to 01.
TEST(NfceMapping, PisCofins) {
  EXPECT_EQ(PisDoItem(true, "01", C(10), C(1.65)).CST, "49");
  EXPECT_EQ(PisDoItem(true, "01", C(10), C(1.65)).vPIS, Currency());
  nfe::TPIS pis = PisDoItem(false, "01", C(100), C(1.65));
  EXPECT_EQ(pis.vBC, C(100));
  EXPECT_EQ(pis.pPIS, C(1.65));
  EXPECT_EQ(pis.vPIS, C(1.65));
  EXPECT_EQ(PisDoItem(false, "06", C(100), C(1.65)).vBC, Currency());
  EXPECT_EQ(PisDoItem(false, "X1", C(100), Currency()).CST, "01");
  nfe::TCOFINS cofins = CofinsDoItem(false, "99", C(33.33), C(7.6));
  EXPECT_EQ(cofins.CST, "99");
  EXPECT_EQ(cofins.vCOFINS, C(2.53));  // 2.53308
}

// Shares must be proportional and rounded to cents, with the remainder on the largest value; a
// zero sum or a zero total gives zeros.
TEST(NfceMapping, SharesAddUpToTheTotal) {
  struct {
    double total;
    std::vector<double> valores, partes;
  } casos[] = {
      {10, {60, 40}, {6, 4}},
      {0.10, {1, 1, 1}, {0.04, 0.03, 0.03}},  // the remainder to the largest (the first)
      {1, {0, 0}, {0, 0}},
      {0, {5, 5}, {0, 0}},
      {0.01, {33.33, 66.67}, {0, 0.01}},
  };
  // In the last case 0.01 × 33.33 / 100 = 0.0033 rounds to 0, so the whole cent goes to 66.67.
  for (const auto& c : casos) {
    std::vector<Currency> valores;
    for (double v : c.valores) valores.push_back(C(v));
    std::vector<Currency> partes = Ratear(C(c.total), valores);
    ASSERT_EQ(partes.size(), c.partes.size());
    for (size_t i = 0; i < partes.size(); ++i)
      EXPECT_EQ(partes[i], C(c.partes[i])) << c.total << " " << i;
  }
}

// The rounding of qCom × vUnCom decides the side: 9.999 rounds above the 9.99 total (a discount),
// 9.732375 rounds below 9.74 (an addition).
TEST(NfceMapping, ItemValue) {
  TValorItem v = ValorDoItem(C(3), C(3.333), C(9.99));
  EXPECT_EQ(v.vProd, C(10.00));  // 9.999
  EXPECT_EQ(v.vDesc, C(0.01));
  v = ValorDoItem(C(0.5125), C(18.99), C(9.74));
  EXPECT_EQ(v.vProd, C(9.73));  // 9.732375
  EXPECT_EQ(v.vOutro, C(0.01));
}

// Cards get tpIntegra 2 while cash keeps 0, mpOutros becomes 99 with its xPag, 86 paid against
// 80.50 leaves 5.50, and an exact PIX payment leaves none.
TEST(NfceMapping, PaymentsAndChange) {
  nfe::Tpag pag;
  PreencherPagamentos({{cfe::mpDinheiro, C(50)},
                       {cfe::mpCartaodeCredito, C(30)},
                       {cfe::mpCartaodeDebito, C(5)},
                       {cfe::mpOutros, C(1)}},
                      C(80.50), pag);
  ASSERT_EQ(pag.detPag.size(), 4u);
  EXPECT_EQ(pag.detPag[0].tPag, "01");
  EXPECT_EQ(pag.detPag[0].card.tpIntegra, 0);
  EXPECT_EQ(pag.detPag[1].tPag, "03");
  EXPECT_EQ(pag.detPag[1].card.tpIntegra, 2);
  EXPECT_EQ(pag.detPag[2].tPag, "04");
  EXPECT_EQ(pag.detPag[3].tPag, "99");
  EXPECT_EQ(pag.detPag[3].xPag, "Outros");
  EXPECT_EQ(pag.vTroco, C(5.50));
  nfe::Tpag exato;
  PreencherPagamentos({{cfe::mpPagamentoInstantaneo, C(10)}}, C(10), exato);
  EXPECT_EQ(exato.detPag[0].tPag, "17");
  EXPECT_EQ(exato.vTroco, Currency());
}

// Masked numbers are reduced to digits; homologação replaces the name, a CNPJ with a blank name
// gets no xNome, and zeroed or short numbers give no consumer.
TEST(NfceMapping, Consumer) {
  struct {
    const char* nf_cpf;
    const char* nome;
    int tpAmb;
    const char* CPF;
    const char* CNPJ;
    const char* xNome;
  } casos[] = {
      {"111.444.777-35", "Fulano", 1, "11144477735", "", "Fulano"},
      {"111.444.777-35", "Fulano", 2, "11144477735", "", kXNomeHomologacao},
      {"11.222.333/0001-81", "", 1, "", "11222333000181", ""},
      {"00000000000", "Maria", 1, "", "", ""},
      {"000.000.000-00", "", 1, "", "", ""},
      {"12345", "X", 1, "", "", ""},
      {"", "", 1, "", "", ""},
  };
  for (const auto& c : casos) {
    nfe::TDest d = DestinatarioDaVenda(c.nf_cpf, c.nome, c.tpAmb);
    EXPECT_EQ(d.CPF, c.CPF) << c.nf_cpf;
    EXPECT_EQ(d.CNPJ, c.CNPJ) << c.nf_cpf;
    EXPECT_EQ(d.xNome, c.xNome) << c.nf_cpf;
  }
}

// Inner spacing is kept; only the ends of each part are trimmed before the join.
TEST(NfceMapping, AdditionalInformation) {
  EXPECT_EQ(InformacoesComplementaresNfce("A  B", "Valor Aprox"), "A  B Valor Aprox");
  EXPECT_EQ(InformacoesComplementaresNfce("  ", "Valor Aprox"), "Valor Aprox");
  EXPECT_EQ(InformacoesComplementaresNfce("Obs", ""), "Obs");
  EXPECT_EQ(InformacoesComplementaresNfce(" ", " "), "");
}

}  // namespace
}  // namespace tarvik::model
