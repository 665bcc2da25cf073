#include "cfe/conversao.h"

#include "base/text.h"

namespace tarvik::cfe {
namespace {

using Codes = std::span<const std::string_view>;
using Members = std::span<const int>;

constexpr std::string_view kTpAmbCodes[] = {"1", "2"};
constexpr int kTpAmbMembers[] = {taProducao, taHomologacao};

constexpr std::string_view kOrigCodes[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", ""};
constexpr int kOrigMembers[] = {
    oeNacional, oeEstrangeiraImportacaoDireta, oeEstrangeiraAdquiridaBrasil,
    oeNacionalConteudoImportacaoSuperior40, oeNacionalProcessosBasicos,
    oeNacionalConteudoImportacaoInferiorIgual40, oeEstrangeiraImportacaoDiretaSemSimilar,
    oeEstrangeiraAdquiridaBrasilSemSimilar, oeNacionalConteudoImportacaoSuperior70,
    oeReservadoParaUsoFuturo, oeVazio};

// Both ICMS tables start with cstVazio, the reader's fallback. Several members write
// the same code; the codes read are all distinct.
constexpr int kCstIcmsMembers[] = {
    cstVazio, cst00, cst10, cst20, cst30, cst40, cst41, cst45, cst50, cst51, cst60, cst70,
    cst80, cst81, cst90, cstICMSOutraUF, cstICMSSN, cstPart10, cstPart90, cstRep41, cstRep60,
    cst02, cst15, cst53, cst61};
constexpr std::string_view kCstIcmsWritten[] = {
    "", "00", "10", "20", "30", "40", "41", "45", "50", "51", "60", "70", "80", "81", "90",
    "90", "SN", "10", "90", "41", "60", "02", "15", "53", "61"};
constexpr std::string_view kCstIcmsRead[] = {
    "", "00", "10", "20", "30", "40", "41", "45", "50", "51", "60", "70", "80", "81", "90",
    "91", "SN", "10part", "90part", "41rep", "60rep", "02", "15", "53", "61"};

constexpr std::string_view kCsosnCodes[] = {"",    "101", "102", "103", "201", "202",
                                            "203", "300", "400", "500", "900"};
constexpr int kCsosnMembers[] = {csosnVazio, csosn101, csosn102, csosn103, csosn201, csosn202,
                                 csosn203,   csosn300, csosn400, csosn500, csosn900};

// PIS and COFINS share their 33 codes; members are named after them in this order.
constexpr std::string_view kPisCofinsCodes[] = {
    "01", "02", "03", "04", "05", "06", "07", "08", "09", "49", "50", "51", "52", "53", "54", "55", "56",
    "60", "61", "62", "63", "64", "65", "66", "67", "70", "71", "72", "73", "74", "75", "98", "99"};
constexpr int kPisCofinsMembers[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10,
                                     11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,
                                     22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32};
static_assert(pis99 == 32 && cof99 == 32);

// "0" and "3" both mean the normal regime; "3" is written, being the later entry.
constexpr std::string_view kRegTribCodes[] = {"0", "1", "3"};
constexpr int kRegTribMembers[] = {RTRegimeNormal, RTSimplesNacional, RTRegimeNormal};

constexpr std::string_view kRegTribIssqnCodes[] = {"0", "1", "2", "3", "4", "5", "6"};
constexpr int kRegTribIssqnMembers[] = {
    RTISSNenhum,      RTISSMicroempresaMunicipal, RTISSEstimativa, RTISSSociedadeProfissionais,
    RTISSCooperativa, RTISSMEI,                   RTISSMEEPP};

constexpr std::string_view kIndRatCodes[] = {"S", "N"};
constexpr int kIndRatMembers[] = {irSim, irNao};
constexpr std::string_view kIndRegraCodes[] = {"A", "T"};
constexpr int kIndRegraMembers[] = {irArredondamento, irTruncamento};
constexpr std::string_view kIndIncentivoCodes[] = {"1", "2"};
constexpr int kIndIncentivoMembers[] = {iiSim, iiNao};

constexpr std::string_view kMpCodes[] = {"01", "02", "03", "04", "05", "10", "11", "12",
                                         "13", "15", "16", "17", "18", "19", "90", "99"};
constexpr std::string_view kMpDescricoes[] = {
    "Dinheiro",          "Cheque",                "Cartão de Crédito",      "Cartão de Débito",
    "Crédito Loja",      "Vale Alimentação",      "Vale Refeição",          "Vale Presente",
    "Vale Combustível",  "Boleto Bancário",       "Depósito Bancário",      "Pagamento Instantâneo",
    "Transferência Bancária", "Programa de Fidelidade", "Sem Pagamento",     "Outros"};
constexpr int kMpMembers[] = {
    mpDinheiro,         mpCheque,           mpCartaodeCredito,      mpCartaodeDebito,
    mpCreditoLoja,      mpValeAlimentacao,  mpValeRefeicao,         mpValePresente,
    mpValeCombustivel,  mpBoletoBancario,   mpDepositoBancario,     mpPagamentoInstantaneo,
    mpTransfBancario,   mpProgramaFidelidade, mpSemPagamento,       mpOutros};

template <class E>
E read(bool& ok, std::string_view s, Codes codes, Members members) {
  return static_cast<E>(StrToEnumerado(ok, s, codes, members));
}

}  // namespace

std::string EnumeradoToStr(int t, Codes AString, Members AEnumerados) {
  std::string result;
  for (size_t i = 0; i < AEnumerados.size(); ++i)
    if (AEnumerados[i] == t) result = AString[i];  // the last hit wins
  return result;
}

int StrToEnumerado(bool& ok, std::string_view s, Codes AString, Members AEnumerados) {
  int result = -1;
  for (size_t i = 0; i < AString.size(); ++i)
    if (base::SameText(s, AString[i])) result = AEnumerados[i];  // the last hit wins
  ok = result != -1;
  if (!ok) result = AEnumerados[0];
  return result;
}

std::string TpAmbToStr(TTipoAmbiente t) { return EnumeradoToStr(t, kTpAmbCodes, kTpAmbMembers); }
TTipoAmbiente StrToTpAmb(bool& ok, std::string_view s) {
  return read<TTipoAmbiente>(ok, s, kTpAmbCodes, kTpAmbMembers);
}

std::string OrigToStr(TOrigemMercadoria t) { return EnumeradoToStr(t, kOrigCodes, kOrigMembers); }
TOrigemMercadoria StrToOrig(bool& ok, std::string_view s) {
  return read<TOrigemMercadoria>(ok, s, kOrigCodes, kOrigMembers);
}

std::string CSTICMSToStr(TCSTIcms t) { return EnumeradoToStr(t, kCstIcmsWritten, kCstIcmsMembers); }
TCSTIcms StrToCSTICMS(bool& ok, std::string_view s) {
  return read<TCSTIcms>(ok, s, kCstIcmsRead, kCstIcmsMembers);
}

std::string CSOSNIcmsToStr(TCSOSNIcms t) { return EnumeradoToStr(t, kCsosnCodes, kCsosnMembers); }
TCSOSNIcms StrToCSOSNIcms(bool& ok, std::string_view s) {
  return read<TCSOSNIcms>(ok, s, kCsosnCodes, kCsosnMembers);
}

std::string CSTPISToStr(TCstPis t) { return EnumeradoToStr(t, kPisCofinsCodes, kPisCofinsMembers); }
TCstPis StrToCSTPIS(bool& ok, std::string_view s) {
  return read<TCstPis>(ok, s, kPisCofinsCodes, kPisCofinsMembers);
}

std::string CSTCOFINSToStr(TCstCofins t) {
  return EnumeradoToStr(t, kPisCofinsCodes, kPisCofinsMembers);
}
TCstCofins StrToCSTCOFINS(bool& ok, std::string_view s) {
  return read<TCstCofins>(ok, s, kPisCofinsCodes, kPisCofinsMembers);
}

std::string RegTribToStr(TRegTrib t) { return EnumeradoToStr(t, kRegTribCodes, kRegTribMembers); }
TRegTrib StrToRegTrib(bool& ok, std::string_view s) {
  return read<TRegTrib>(ok, s, kRegTribCodes, kRegTribMembers);
}

std::string RegTribISSQNToStr(TRegTribISSQN t) {
  return EnumeradoToStr(t, kRegTribIssqnCodes, kRegTribIssqnMembers);
}
TRegTribISSQN StrToRegTribISSQN(bool& ok, std::string_view s) {
  return read<TRegTribISSQN>(ok, s, kRegTribIssqnCodes, kRegTribIssqnMembers);
}

std::string indRatISSQNToStr(TindRatISSQN t) { return EnumeradoToStr(t, kIndRatCodes, kIndRatMembers); }
TindRatISSQN StrToindRatISSQN(bool& ok, std::string_view s) {
  return read<TindRatISSQN>(ok, s, kIndRatCodes, kIndRatMembers);
}

std::string indRegraToStr(TindRegra t) { return EnumeradoToStr(t, kIndRegraCodes, kIndRegraMembers); }
TindRegra StrToindRegra(bool& ok, std::string_view s) {
  return read<TindRegra>(ok, s, kIndRegraCodes, kIndRegraMembers);
}

std::string indIncentivoToStr(TindIncentivo t) {
  return EnumeradoToStr(t, kIndIncentivoCodes, kIndIncentivoMembers);
}
TindIncentivo StrToindIncentivo(bool& ok, std::string_view s) {
  return read<TindIncentivo>(ok, s, kIndIncentivoCodes, kIndIncentivoMembers);
}

std::string CodigoMPToStr(TCodigoMP t) { return EnumeradoToStr(t, kMpCodes, kMpMembers); }
TCodigoMP StrToCodigoMP(bool& ok, std::string_view s) {
  return read<TCodigoMP>(ok, s, kMpCodes, kMpMembers);
}

std::string CodigoMPToDescricao(TCodigoMP t) { return EnumeradoToStr(t, kMpDescricoes, kMpMembers); }

}  // namespace tarvik::cfe
