/*
 * Checks each sale-to-coupon rule of sale_mapping against tables of inputs and expected outputs,
 * with one test per rule. The cases cover empty, zero, negative, padded and malformed values. Most
 * tables stream the input into the failure message, so a failing row can be identified.
 */
#include "model/sale_mapping.h"

#include <gtest/gtest.h>

namespace tarvik::model {
namespace {

using namespace cfe;

// Converts expected values the same way the code under test does, so both sides go through
// Currency::FromDouble.
Currency C(double value) { return Currency::FromDouble(value); }

TEST(SaleMappingTest, BuyerIsIdentifiedUnlessTheCpfIsEmptyOrZeros) {
  EXPECT_FALSE(CompradorIdentificado(""));
  EXPECT_FALSE(CompradorIdentificado("00000000000"));
  EXPECT_FALSE(CompradorIdentificado("000.000.000-00"));
  EXPECT_TRUE(CompradorIdentificado("111.444.777-35"));
  EXPECT_TRUE(CompradorIdentificado("11.222.333/0001-81"));
  // A 14-digit zero is neither of the two excluded spellings, so it counts as a buyer.
  EXPECT_TRUE(CompradorIdentificado("00000000000000"));  // a zero CNPJ is not excluded
}

// The trimmed length decides the outcome (7 to 13 pass, 5, 6 and 14 fail), while the returned text
// and the "00" test use the code as stored.
TEST(SaleMappingTest, BarCodeBecomesEanByItsTrimmedLengthAndPrefix) {
  struct Case {
    const char* cod_barra;
    const char* cEAN;
  } cases[] = {
      {"7891000100011", "7891000100011"},            // 13 digits
      {"0078910001000", ""},                         // begins with 00
      {"12345", ""},                                 // 5 characters
      {"17891000100018", ""},                        // 14 characters
      {"  7894900011517 ", "  7894900011517 "},      // blanks not counted, kept
      {"1234567", "1234567"},                        // 7 is the shortest
      {"123456", ""},
      {" 001234567", " 001234567"},                  // "00" is looked for as stored
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(CodigoEAN(c.cod_barra), c.cEAN) << c.cod_barra;
}

// All 14 pairs of the table appear. Origin and CST are read independently: "500" gives national
// origin and cst00, and "60" gives cst00 because the pair read is "0".
TEST(SaleMappingTest, OriginAndCstComeFromTheThreeCharactersOfCodCst) {
  struct Case {
    const char* cod_cst;
    TOrigemMercadoria orig;
    TCSTIcms cst;
  } cases[] = {
      {"000", oeNacional, cst00},
      {"060", oeNacional, cst60},
      {"260", oeEstrangeiraAdquiridaBrasil, cst60},
      {"141", oeEstrangeiraImportacaoDireta, cst41},
      {"500", oeNacional, cst00},  // origin 5 is not mapped
      {"60", oeNacional, cst00},   // the pair read is "0"
      {"002", oeNacional, cst00},  // 02 is not a pair of the sale
      {"010", oeNacional, cst10},
      {"020", oeNacional, cst20},
      {"030", oeNacional, cst30},
      {"040", oeNacional, cst40},
      {"045", oeNacional, cst45},
      {"050", oeNacional, cst50},
      {"051", oeNacional, cst51},
      {"070", oeNacional, cst70},
      {"080", oeNacional, cst80},
      {"081", oeNacional, cst81},
      {"190", oeEstrangeiraImportacaoDireta, cst90},
      {"061", oeNacional, cst00},
      {"", oeNacional, cst00},
      {"2", oeEstrangeiraAdquiridaBrasil, cst00},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(OrigemDoCST(c.cod_cst), c.orig) << c.cod_cst;
    EXPECT_EQ(CSTDoCST(c.cod_cst), c.cst) << c.cod_cst;
  }
}

// The whole text is compared, so a leading zero ("0102"), a trailing blank ("102 "), a third digit
// ("100") or a single digit ("1") finds no code and gives the default.
TEST(SaleMappingTest, CsosnAndPisCofinsCodesCompareTheWholeText) {
  EXPECT_EQ(CSOSNDoProduto("102"), csosn102);
  EXPECT_EQ(CSOSNDoProduto("900"), csosn900);
  EXPECT_EQ(CSOSNDoProduto("500"), csosn500);
  EXPECT_EQ(CSOSNDoProduto("0102"), csosnVazio);
  EXPECT_EQ(CSOSNDoProduto("102 "), csosnVazio);
  EXPECT_EQ(CSOSNDoProduto(""), csosnVazio);

  EXPECT_EQ(CstPisDoProduto("01"), pis01);
  EXPECT_EQ(CstPisDoProduto("04"), pis04);
  EXPECT_EQ(CstPisDoProduto("49"), pis49);
  EXPECT_EQ(CstPisDoProduto("99"), pis99);
  EXPECT_EQ(CstPisDoProduto("X1"), pis01);
  EXPECT_EQ(CstPisDoProduto("1"), pis01);
  EXPECT_EQ(CstPisDoProduto(""), pis01);

  EXPECT_EQ(CstCofinsDoProduto("06"), cof06);
  EXPECT_EQ(CstCofinsDoProduto("99"), cof99);
  EXPECT_EQ(CstCofinsDoProduto("100"), cof01);
}

// The match is exact and case-sensitive, with no trimming.
TEST(SaleMappingTest, OnlyAnUpperCaseSIsSimplesNacional) {
  EXPECT_TRUE(SimplesNacional("S"));
  EXPECT_FALSE(SimplesNacional("s"));
  EXPECT_FALSE(SimplesNacional("N"));
  EXPECT_FALSE(SimplesNacional("S "));
  EXPECT_FALSE(SimplesNacional(""));
}

// The false list holds the neighbours of each true value and a negative, showing that only 3, 10
// and 26 match.
TEST(SaleMappingTest, NiveisThreeTenAndTwentySixLimitTheTaxToProducts) {
  for (int nivel : {3, 10, 26}) EXPECT_TRUE(NivelSomenteProdutos(nivel)) << nivel;
  for (int nivel : {0, 1, 2, 4, 9, 11, 25, 27, -3}) EXPECT_FALSE(NivelSomenteProdutos(nivel)) << nivel;
}

// Worked cases: {10, 4, -7.5} gives a discount of 2.5, netted against 4 to leave an addition of
// 1.5; {0, 2, -3} has a discount of -3 that is not above zero, so both values pass unchanged.
TEST(SaleMappingTest, DiscountAndAdditionAreNettedOnlyWhenBothAreAboveZero) {
  struct Case {
    double desc, acres, negativos;
    double vDesc, vAcres;
  } cases[] = {
      {10, 0, 0, 10, 0},
      {10, 4, 0, 6, 0},
      {4, 10, 0, 0, 6},
      {5, 5, 0, 0, 0},
      {10, 0, -3, 7, 0},
      {0, 2, -3, -3, 2},        // M not above zero: both passed on
      {10, 4, -7.5, 0, 1.5},    // M = 2.5 netted against 4
      {0, 0, -5, -5, 0},
      {0, -1, 0, 0, -1},        // a negative addition is passed on
      {0.1, 0.2, 0, 0, 0.1},
  };
  for (const Case& c : cases) {
    const DescontoAcrescimo r = DescontoAcrescimoSubtotal(c.desc, c.acres, c.negativos);
    EXPECT_EQ(r.vDescSubtot, C(c.vDesc)) << c.desc << " " << c.acres << " " << c.negativos;
    EXPECT_EQ(r.vAcresSubtot, C(c.vAcres)) << c.desc << " " << c.acres << " " << c.negativos;
  }
}

// Each case sets a total of 25.90 and only a negative VLR_OUTROS, so no column counts as paid and
// the single entry carries the total under TIPO_RECEB's method; 5, 7 and -1 fall to cash.
TEST(SaleMappingTest, TipoRecebGivesTheMethodWhenNoPaymentColumnIsFilled) {
  struct Case {
    int tipo;
    TCodigoMP meio;
  } cases[] = {{0, mpDinheiro}, {1, mpCreditoLoja}, {2, mpCheque}, {3, mpCheque},
               {4, mpCartaodeCredito}, {5, mpDinheiro}, {7, mpDinheiro}, {-1, mpDinheiro}};
  for (const Case& c : cases) {
    PagamentosVenda venda;
    venda.VLR_TOTAL = 25.90;
    venda.TIPO_RECEB = c.tipo;
    venda.VLR_OUTROS = -2;  // not above zero: not filled
    const std::vector<Pagamento> expected = {{c.meio, C(25.90)}};
    EXPECT_EQ(PagamentosDaVenda(venda), expected) << c.tipo;
  }
}

// The builder fixes TIPO_RECEB 2 and a total of 999 that no expected entry carries, showing that
// both are ignored once any column is above zero.
TEST(SaleMappingTest, FilledPaymentColumnsGiveEntriesInTheirFixedOrder) {
  auto venda = [](double dinh, double outros, double chvista, double chpre, double cartao,
                  double debito, double prazo) {
    PagamentosVenda v;
    v.VLR_TOTAL = 999;
    v.TIPO_RECEB = 2;
    v.VLR_DINH = dinh, v.VLR_OUTROS = outros, v.VLR_CHVISTA = chvista, v.VLR_CHPRE = chpre;
    v.VLR_CARTAO = cartao, v.VLR_DEBITO = debito, v.VLR_PRAZO = prazo;
    return v;
  };
  struct Case {
    PagamentosVenda venda;
    std::vector<Pagamento> pagamentos;
  } cases[] = {
      {venda(20, 0, 0, 0, 30.50, 0, 0), {{mpDinheiro, C(20)}, {mpCartaodeCredito, C(30.50)}}},
      {venda(0, 5, 0, 0, 0, 0, 0), {{mpDinheiro, C(5)}}},
      {venda(0, 0, 0, 100, 0, 0, 0), {{mpCheque, C(100)}}},
      {venda(50, -2, 0, 0, 0, 0, 0), {{mpDinheiro, C(48)}}},
      {venda(0, 0, 0, 0, 0, 10, 6.5), {{mpCartaodeDebito, C(10)}, {mpCreditoLoja, C(6.5)}}},
      {venda(1, 2, 3, 4, 5, 6, 7),
       {{mpDinheiro, C(3)}, {mpCheque, C(7)}, {mpCartaodeCredito, C(5)},
        {mpCartaodeDebito, C(6)}, {mpCreditoLoja, C(7)}}},
      {venda(0.1, 0.2, 0, 0, 0, 0, 0), {{mpDinheiro, C(0.3)}}},
  };
  // In the all-filled case, cash is 1+2=3, cheques 3+4=7, then credit 5, debit 6 and store credit
  // 7. The 0.1+0.2 case holds only if FromDouble maps the binary sum 0.30000000000000004 to
  // C(0.3).
  for (const Case& c : cases) EXPECT_EQ(PagamentosDaVenda(c.venda), c.pagamentos);
}

// The separators are kept even when observations are empty.
TEST(SaleMappingTest, AdditionalInformationAlwaysHasTwoSingleBlanks) {
  EXPECT_EQ(InformacoesComplementares("A", "", "B"), "A  B");
  EXPECT_EQ(InformacoesComplementares("", "", ""), "  ");
  EXPECT_EQ(InformacoesComplementares("x", "y", "z"), "x y z");
}

}  // namespace
}  // namespace tarvik::model
