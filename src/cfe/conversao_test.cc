#include "cfe/conversao.h"

#include <gtest/gtest.h>

namespace tarvik::cfe {
namespace {

TEST(Conversao, IcmsCodes) {
  struct Case {
    const char* code;
    TCSTIcms member;
    bool ok;
    const char* written;
  } cases[] = {
      {"91", cstICMSOutraUF, true, "90"}, {"10PART", cstPart10, true, "10"},
      {"sn", cstICMSSN, true, "SN"},      {"10", cst10, true, "10"},
      {"41", cst41, true, "41"},          {"41rep", cstRep41, true, "41"},
      {"60", cst60, true, "60"},          {"90", cst90, true, "90"},
      {"", cstVazio, true, ""},           {"99", cstVazio, false, ""},
      {"61", cst61, true, "61"},
  };
  for (const Case& c : cases) {
    bool ok = !c.ok;
    EXPECT_EQ(StrToCSTICMS(ok, c.code), c.member) << c.code;
    EXPECT_EQ(ok, c.ok) << c.code;
    EXPECT_EQ(CSTICMSToStr(c.member), c.written) << c.code;
  }
}

TEST(Conversao, RegimeLastHitWinsBothWays) {
  bool ok = false;
  EXPECT_EQ(StrToRegTrib(ok, "0"), RTRegimeNormal);
  EXPECT_TRUE(ok);
  EXPECT_EQ(StrToRegTrib(ok, "3"), RTRegimeNormal);
  EXPECT_EQ(StrToRegTrib(ok, "1"), RTSimplesNacional);
  EXPECT_EQ(StrToRegTrib(ok, "2"), RTRegimeNormal);
  EXPECT_FALSE(ok);
  EXPECT_EQ(RegTribToStr(RTRegimeNormal), "3");
  EXPECT_EQ(RegTribToStr(RTSimplesNacional), "1");
  const int members[] = {0, 1, 0};
  const std::string_view codes[] = {"a", "b", "c"};
  EXPECT_EQ(EnumeradoToStr(0, codes, members), "c");
  EXPECT_EQ(EnumeradoToStr(5, codes, members), "");
}

TEST(Conversao, FallbacksAreTheFirstTableEntry) {
  bool ok = true;
  EXPECT_EQ(StrToTpAmb(ok, ""), taProducao);
  EXPECT_FALSE(ok);
  EXPECT_EQ(StrToOrig(ok, "A"), oeNacional);
  EXPECT_FALSE(ok);
  EXPECT_EQ(StrToOrig(ok, ""), oeVazio);
  EXPECT_TRUE(ok);
  EXPECT_EQ(StrToCodigoMP(ok, "14"), mpDinheiro);
  EXPECT_FALSE(ok);
  EXPECT_EQ(StrToCodigoMP(ok, "90"), mpSemPagamento);
  EXPECT_TRUE(ok);
  EXPECT_EQ(StrToCSOSNIcms(ok, " 102"), csosnVazio);  // blanks are not trimmed
  EXPECT_FALSE(ok);
  EXPECT_EQ(StrToCSTPIS(ok, "00"), pis01);
  EXPECT_EQ(StrToCSTCOFINS(ok, "x"), cof01);
  EXPECT_EQ(StrToRegTribISSQN(ok, "9"), RTISSNenhum);
  EXPECT_EQ(StrToindRatISSQN(ok, "x"), irSim);
  EXPECT_EQ(StrToindRegra(ok, "x"), irArredondamento);
  EXPECT_EQ(StrToindIncentivo(ok, "x"), iiSim);
}

TEST(Conversao, EveryMemberWritesItsCode) {
  EXPECT_EQ(TpAmbToStr(taHomologacao), "2");
  EXPECT_EQ(OrigToStr(oeNacionalConteudoImportacaoSuperior70), "8");
  EXPECT_EQ(OrigToStr(oeVazio), "");
  EXPECT_EQ(CSOSNIcmsToStr(csosn900), "900");
  EXPECT_EQ(CSTPISToStr(pis49), "49");
  EXPECT_EQ(CSTPISToStr(pis99), "99");
  EXPECT_EQ(CSTCOFINSToStr(cof75), "75");
  EXPECT_EQ(RegTribISSQNToStr(RTISSNenhum), "0");
  EXPECT_EQ(RegTribISSQNToStr(RTISSMEEPP), "6");
  EXPECT_EQ(indRatISSQNToStr(irNao), "N");
  EXPECT_EQ(indRegraToStr(irTruncamento), "T");
  EXPECT_EQ(indIncentivoToStr(iiNao), "2");
  EXPECT_EQ(CodigoMPToStr(mpPagamentoInstantaneo), "17");
  EXPECT_EQ(CodigoMPToStr(mpOutros), "99");
  for (int m = mpDinheiro; m <= mpOutros; ++m) {
    bool ok = false;
    EXPECT_EQ(StrToCodigoMP(ok, CodigoMPToStr(static_cast<TCodigoMP>(m))), m);
    EXPECT_TRUE(ok);
  }
  for (int m = pis01; m <= pis99; ++m) {
    bool ok = false;
    EXPECT_EQ(StrToCSTPIS(ok, CSTPISToStr(static_cast<TCstPis>(m))), m);
  }
}

TEST(Conversao, PaymentDescriptions) {
  EXPECT_EQ(CodigoMPToDescricao(mpCartaodeCredito), "Cartão de Crédito");
  EXPECT_EQ(CodigoMPToDescricao(mpValeCombustivel), "Vale Combustível");
  EXPECT_EQ(CodigoMPToDescricao(mpOutros), "Outros");
}

}  // namespace
}  // namespace tarvik::cfe
