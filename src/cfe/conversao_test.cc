/*
 * Tests the conversions through the named wrappers and the tables themselves. It covers ICMS
 * members with read-only and write-only rows, the regime codes that share a member, the last-hit
 * rule of the array helpers, first-row fallbacks on unknown input, one written code per member and
 * payment descriptions. ConfereTabela then checks the same rules generically over all twelve
 * tables.
 */
#include "cfe/conversao.h"

#include <gtest/gtest.h>

#include <string>

#include "base/text.h"

namespace tarvik::cfe {
namespace {

// Each case reads code, checks member and ok, then writes the member; written may differ from
// code, as "91" reads as cstICMSOutraUF, which writes "90".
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
    // Starts ok at the opposite of the expected result, so the check passes only if the call set
    // it.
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
  // "2" is no code, and the first row is also RTRegimeNormal, so only ok shows the miss.
  EXPECT_EQ(StrToRegTrib(ok, "2"), RTRegimeNormal);
  EXPECT_FALSE(ok);
  EXPECT_EQ(RegTribToStr(RTRegimeNormal), "3");
  EXPECT_EQ(RegTribToStr(RTSimplesNacional), "1");
  const int members[] = {0, 1, 0};
  const std::string_view codes[] = {"a", "b", "c"};
  // Member 0 sits at entries 0 and 2, so the last, "c", wins; 5 has no entry and gives "".
  EXPECT_EQ(EnumeradoToStr(0, codes, members), "c");
  EXPECT_EQ(EnumeradoToStr(5, codes, members), "");
}

TEST(Conversao, FallbacksAreTheFirstTableEntry) {
  bool ok = true;
  EXPECT_EQ(StrToTpAmb(ok, ""), taProducao);
  EXPECT_FALSE(ok);
  EXPECT_EQ(StrToOrig(ok, "A"), oeNacional);
  EXPECT_FALSE(ok);
  // "" is oeVazio's code, so ok is true here, while for TTipoAmbiente it was a miss.
  EXPECT_EQ(StrToOrig(ok, ""), oeVazio);
  EXPECT_TRUE(ok);
  EXPECT_EQ(StrToCodigoMP(ok, "14"), mpDinheiro);
  EXPECT_FALSE(ok);
  EXPECT_EQ(StrToCodigoMP(ok, "90"), mpSemPagamento);
  EXPECT_TRUE(ok);
  EXPECT_EQ(StrToCSOSNIcms(ok, " 102"), csosnVazio);  // blanks are not trimmed
  EXPECT_FALSE(ok);
  // From here only the fallback member is checked, not ok.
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
  // Round-trips every payment method; the loop relies on members running without gaps from
  // mpDinheiro to mpOutros.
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

// Every member of `E` up to `ultimo` is written by exactly one row, as Codigo gives it,
// and every code read gives its row's member, in either letter case.
template <class E>
void ConfereTabela(E ultimo, const char* nome) {
  SCOPED_TRACE(nome);
  std::span<const TTextoEnum<E>> textos = Textos(E{});
  // Walks members 0 to ultimo, so ultimo must be the highest enumerator, e.g. RTISSNenhum = 6
  // though it leads its table.
  for (int m = 0; m <= ultimo; ++m) {
    const E valor = static_cast<E>(m);
    int escritas = 0;
    for (const TTextoEnum<E>& t : textos) {
      // kLeitura rows do not write: cstPart10 has two rows, but only its kEscrita row counts.
      if (t.valor != valor || t.uso == TUso::kLeitura) continue;
      ++escritas;
      EXPECT_EQ(Codigo(valor), t.codigo) << m;
      EXPECT_EQ(Descricao(valor), t.descricao) << m;
    }
    EXPECT_EQ(escritas, 1) << m;
  }
  for (const TTextoEnum<E>& t : textos) {
    EXPECT_GE(static_cast<int>(t.valor), 0);
    EXPECT_LE(static_cast<int>(t.valor), static_cast<int>(ultimo));
    // kEscrita rows are not read back, since their code may belong to another member: cstPart10's
    // "10" reads as cst10.
    if (t.uso == TUso::kEscrita) continue;
    for (const std::string& codigo : {base::UpperCase(t.codigo), base::LowerCase(t.codigo)}) {
      bool ok = false;
      EXPECT_EQ(ValorDoCodigo<E>(ok, codigo), t.valor) << codigo;
      EXPECT_TRUE(ok) << codigo;
    }
  }
  bool ok = true;
  // "nenhum" is no code in any of the twelve tables, so it must land on the first row with ok
  // false.
  EXPECT_EQ(ValorDoCodigo<E>(ok, "nenhum"), textos.front().valor);
  EXPECT_FALSE(ok);
  // One past the last member has no row and must write as "".
  EXPECT_EQ(Codigo(static_cast<E>(ultimo + 1)), "");
}

TEST(Conversao, EveryTableHasOneTextPerMemberAndItsCodesReadBack) {
  ConfereTabela(taHomologacao, "TTipoAmbiente");
  ConfereTabela(oeVazio, "TOrigemMercadoria");
  ConfereTabela(cst61, "TCSTIcms");
  ConfereTabela(csosn900, "TCSOSNIcms");
  ConfereTabela(pis99, "TCstPis");
  ConfereTabela(cof99, "TCstCofins");
  ConfereTabela(RTRegimeNormal, "TRegTrib");
  ConfereTabela(RTISSNenhum, "TRegTribISSQN");
  ConfereTabela(irNao, "TindRatISSQN");
  ConfereTabela(irTruncamento, "TindRegra");
  ConfereTabela(iiNao, "TindIncentivo");
  ConfereTabela(mpOutros, "TCodigoMP");
}

}  // namespace
}  // namespace tarvik::cfe
