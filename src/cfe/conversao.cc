/*
 * Keeps one constexpr code table per CF-e enumeration and builds both conversion directions from
 * it. Each Textos overload returns a table, and each named ToStr/StrTo wrapper calls Codigo,
 * ValorDoCodigo or Descricao with its enum type. A row marked kEscrita is only written and one
 * marked kLeitura only read, so a member can write one code and be read from another; unmarked
 * rows do both. An unknown code reads as the first row of the table. EnumeradoToStr and
 * StrToEnumerado do the same over two parallel arrays the caller supplies.
 */
#include "cfe/conversao.h"

#include <array>
#include <iterator>

namespace tarvik::cfe {
namespace {

constexpr TUso kEscrita = TUso::kEscrita;
constexpr TUso kLeitura = TUso::kLeitura;

// taProducao comes first, so "" (no code here) reads as taProducao with ok false.
constexpr TTextoEnum<TTipoAmbiente> kTpAmb[] = {{taProducao, "1"}, {taHomologacao, "2"}};

// oeNacional is the fallback, while oeVazio's empty code is a real one: "" reads as oeVazio with
// ok true, unlike in kTpAmb.
constexpr TTextoEnum<TOrigemMercadoria> kOrig[] = {
    {oeNacional, "0"},
    {oeEstrangeiraImportacaoDireta, "1"},
    {oeEstrangeiraAdquiridaBrasil, "2"},
    {oeNacionalConteudoImportacaoSuperior40, "3"},
    {oeNacionalProcessosBasicos, "4"},
    {oeNacionalConteudoImportacaoInferiorIgual40, "5"},
    {oeEstrangeiraImportacaoDiretaSemSimilar, "6"},
    {oeEstrangeiraAdquiridaBrasilSemSimilar, "7"},
    {oeNacionalConteudoImportacaoSuperior70, "8"},
    {oeReservadoParaUsoFuturo, "9"},
    {oeVazio, ""}};

// cstVazio first: the reader's fallback. Some members write another member's code and
// are read from a code of their own.
constexpr TTextoEnum<TCSTIcms> kCstIcms[] = {{cstVazio, ""},
                                             {cst00, "00"},
                                             {cst10, "10"},
                                             {cst20, "20"},
                                             {cst30, "30"},
                                             {cst40, "40"},
                                             {cst41, "41"},
                                             {cst45, "45"},
                                             {cst50, "50"},
                                             {cst51, "51"},
                                             {cst60, "60"},
                                             {cst70, "70"},
                                             {cst80, "80"},
                                             {cst81, "81"},
                                             {cst90, "90"},
                                             {cstICMSOutraUF, "90", {}, kEscrita},
                                             {cstICMSOutraUF, "91", {}, kLeitura},
                                             {cstICMSSN, "SN"},
                                             {cstPart10, "10", {}, kEscrita},
                                             {cstPart10, "10part", {}, kLeitura},
                                             {cstPart90, "90", {}, kEscrita},
                                             {cstPart90, "90part", {}, kLeitura},
                                             {cstRep41, "41", {}, kEscrita},
                                             {cstRep41, "41rep", {}, kLeitura},
                                             {cstRep60, "60", {}, kEscrita},
                                             {cstRep60, "60rep", {}, kLeitura},
                                             {cst02, "02"},
                                             {cst15, "15"},
                                             {cst53, "53"},
                                             {cst61, "61"}};

// The table keeps the enum order, so csosnVazio is both the member written as "" and the fallback
// for a miss such as " 102".
constexpr TTextoEnum<TCSOSNIcms> kCsosn[] = {
    {csosnVazio, ""},  {csosn101, "101"}, {csosn102, "102"}, {csosn103, "103"},
    {csosn201, "201"}, {csosn202, "202"}, {csosn203, "203"}, {csosn300, "300"},
    {csosn400, "400"}, {csosn500, "500"}, {csosn900, "900"}};

// PIS and COFINS share their 33 codes, and their members follow them in this order.
constexpr std::string_view kPisCofinsCodigos[] = {
    "01", "02", "03", "04", "05", "06", "07", "08", "09", "49", "50",
    "51", "52", "53", "54", "55", "56", "60", "61", "62", "63", "64",
    "65", "66", "67", "70", "71", "72", "73", "74", "75", "98", "99"};
// Adding or removing a PIS or COFINS member without its code here fails to compile, which keeps
// entry i of the list the code of member i in both enums.
static_assert(std::size(kPisCofinsCodigos) == pis99 + 1 &&
              std::size(kPisCofinsCodigos) == cof99 + 1);

// Pairs member i with code i at compile time, e.g. i = 9 gives {pis49, "49"}. descricao and uso
// keep the same defaults as the unmarked rows of the other tables, so each row is both written and
// read.
template <class E>
constexpr std::array<TTextoEnum<E>, std::size(kPisCofinsCodigos)> pis_cofins() {
  std::array<TTextoEnum<E>, std::size(kPisCofinsCodigos)> textos{};
  for (size_t i = 0; i < textos.size(); ++i) textos[i] = {static_cast<E>(i), kPisCofinsCodigos[i]};
  return textos;
}
// Index 0 leads each table, so an unknown code such as "00" reads as pis01 or cof01 with ok false.
constexpr auto kCstPis = pis_cofins<TCstPis>();
constexpr auto kCstCofins = pis_cofins<TCstCofins>();

// "0" and "3" both read as the normal regime, which is written "3". The normal regime
// first: the reader's fallback.
constexpr TTextoEnum<TRegTrib> kRegTrib[] = {
    {RTRegimeNormal, "0", {}, kLeitura}, {RTSimplesNacional, "1"}, {RTRegimeNormal, "3"}};

// RTISSNenhum is the last enumerator but the first row, so it is both code "0" and the fallback:
// "9" reads as RTISSNenhum with ok false.
constexpr TTextoEnum<TRegTribISSQN> kRegTribIssqn[] = {
    {RTISSNenhum, "0"},      {RTISSMicroempresaMunicipal, "1"},
    {RTISSEstimativa, "2"},  {RTISSSociedadeProfissionais, "3"},
    {RTISSCooperativa, "4"}, {RTISSMEI, "5"},
    {RTISSMEEPP, "6"}};

// Each of these tables lists its first enumerator first, which is therefore its fallback.
constexpr TTextoEnum<TindRatISSQN> kIndRat[] = {{irSim, "S"}, {irNao, "N"}};
constexpr TTextoEnum<TindRegra> kIndRegra[] = {{irArredondamento, "A"}, {irTruncamento, "T"}};
constexpr TTextoEnum<TindIncentivo> kIndIncentivo[] = {{iiSim, "1"}, {iiNao, "2"}};

// The only table here with descriptions. Codes skip numbers such as 06 to 09 and 14, which read as
// mpDinheiro with ok false.
constexpr TTextoEnum<TCodigoMP> kCodigoMP[] = {
    {mpDinheiro, "01", "Dinheiro"},
    {mpCheque, "02", "Cheque"},
    {mpCartaodeCredito, "03", "Cartão de Crédito"},
    {mpCartaodeDebito, "04", "Cartão de Débito"},
    {mpCreditoLoja, "05", "Crédito Loja"},
    {mpValeAlimentacao, "10", "Vale Alimentação"},
    {mpValeRefeicao, "11", "Vale Refeição"},
    {mpValePresente, "12", "Vale Presente"},
    {mpValeCombustivel, "13", "Vale Combustível"},
    {mpBoletoBancario, "15", "Boleto Bancário"},
    {mpDepositoBancario, "16", "Depósito Bancário"},
    {mpPagamentoInstantaneo, "17", "Pagamento Instantâneo"},
    {mpTransfBancario, "18", "Transferência Bancária"},
    {mpProgramaFidelidade, "19", "Programa de Fidelidade"},
    {mpSemPagamento, "90", "Sem Pagamento"},
    {mpOutros, "99", "Outros"}};

}  // namespace

// Each span views a namespace-scope constexpr array, so it stays valid for the whole run; the
// parameter only picks the overload, so E{} serves.
std::span<const TTextoEnum<TTipoAmbiente>> Textos(TTipoAmbiente) { return kTpAmb; }
std::span<const TTextoEnum<TOrigemMercadoria>> Textos(TOrigemMercadoria) { return kOrig; }
std::span<const TTextoEnum<TCSTIcms>> Textos(TCSTIcms) { return kCstIcms; }
std::span<const TTextoEnum<TCSOSNIcms>> Textos(TCSOSNIcms) { return kCsosn; }
std::span<const TTextoEnum<TCstPis>> Textos(TCstPis) { return kCstPis; }
std::span<const TTextoEnum<TCstCofins>> Textos(TCstCofins) { return kCstCofins; }
std::span<const TTextoEnum<TRegTrib>> Textos(TRegTrib) { return kRegTrib; }
std::span<const TTextoEnum<TRegTribISSQN>> Textos(TRegTribISSQN) { return kRegTribIssqn; }
std::span<const TTextoEnum<TindRatISSQN>> Textos(TindRatISSQN) { return kIndRat; }
std::span<const TTextoEnum<TindRegra>> Textos(TindRegra) { return kIndRegra; }
std::span<const TTextoEnum<TindIncentivo>> Textos(TindIncentivo) { return kIndIncentivo; }
std::span<const TTextoEnum<TCodigoMP>> Textos(TCodigoMP) { return kCodigoMP; }

// Scans every entry, so with a repeated member the last entry wins: members {0, 1, 0}, texts {"a",
// "b", "c"} and t = 0 give "c"; a member with no entry gives "". AString is indexed alongside, so
// it must be at least as long.
std::string EnumeradoToStr(int t, std::span<const std::string_view> AString,
                           std::span<const int> AEnumerados) {
  std::string result;
  for (size_t i = 0; i < AEnumerados.size(); ++i)
    if (AEnumerados[i] == t) result = AString[i];  // the last hit wins
  return result;
}

// Keeps the last text that base::SameText matches, with -1 meaning no match yet. On a miss ok is
// false and AEnumerados[0] is returned, so AEnumerados must not be empty.
int StrToEnumerado(bool& ok, std::string_view s, std::span<const std::string_view> AString,
                   std::span<const int> AEnumerados) {
  int result = -1;
  for (size_t i = 0; i < AString.size(); ++i)
    if (base::SameText(s, AString[i])) result = AEnumerados[i];  // the last hit wins
  ok = result != -1;
  if (!ok) result = AEnumerados[0];
  return result;
}

// Both directions of every enumeration from its table.
std::string TpAmbToStr(TTipoAmbiente t) { return std::string(Codigo(t)); }
TTipoAmbiente StrToTpAmb(bool& ok, std::string_view s) {
  return ValorDoCodigo<TTipoAmbiente>(ok, s);
}
std::string OrigToStr(TOrigemMercadoria t) { return std::string(Codigo(t)); }
TOrigemMercadoria StrToOrig(bool& ok, std::string_view s) {
  return ValorDoCodigo<TOrigemMercadoria>(ok, s);
}
// Five members write another member's code, so they do not round-trip: cstICMSOutraUF writes "90",
// which reads back as cst90.
std::string CSTICMSToStr(TCSTIcms t) { return std::string(Codigo(t)); }
TCSTIcms StrToCSTICMS(bool& ok, std::string_view s) { return ValorDoCodigo<TCSTIcms>(ok, s); }
std::string CSOSNIcmsToStr(TCSOSNIcms t) { return std::string(Codigo(t)); }
TCSOSNIcms StrToCSOSNIcms(bool& ok, std::string_view s) { return ValorDoCodigo<TCSOSNIcms>(ok, s); }
std::string CSTPISToStr(TCstPis t) { return std::string(Codigo(t)); }
TCstPis StrToCSTPIS(bool& ok, std::string_view s) { return ValorDoCodigo<TCstPis>(ok, s); }
std::string CSTCOFINSToStr(TCstCofins t) { return std::string(Codigo(t)); }
TCstCofins StrToCSTCOFINS(bool& ok, std::string_view s) { return ValorDoCodigo<TCstCofins>(ok, s); }
std::string RegTribToStr(TRegTrib t) { return std::string(Codigo(t)); }
// "2" falls back to RTRegimeNormal with ok false, so only ok tells it from a real "0" or "3".
TRegTrib StrToRegTrib(bool& ok, std::string_view s) { return ValorDoCodigo<TRegTrib>(ok, s); }
std::string RegTribISSQNToStr(TRegTribISSQN t) { return std::string(Codigo(t)); }
TRegTribISSQN StrToRegTribISSQN(bool& ok, std::string_view s) {
  return ValorDoCodigo<TRegTribISSQN>(ok, s);
}
std::string indRatISSQNToStr(TindRatISSQN t) { return std::string(Codigo(t)); }
TindRatISSQN StrToindRatISSQN(bool& ok, std::string_view s) {
  return ValorDoCodigo<TindRatISSQN>(ok, s);
}
std::string indRegraToStr(TindRegra t) { return std::string(Codigo(t)); }
TindRegra StrToindRegra(bool& ok, std::string_view s) { return ValorDoCodigo<TindRegra>(ok, s); }
std::string indIncentivoToStr(TindIncentivo t) { return std::string(Codigo(t)); }
TindIncentivo StrToindIncentivo(bool& ok, std::string_view s) {
  return ValorDoCodigo<TindIncentivo>(ok, s);
}
std::string CodigoMPToStr(TCodigoMP t) { return std::string(Codigo(t)); }
TCodigoMP StrToCodigoMP(bool& ok, std::string_view s) { return ValorDoCodigo<TCodigoMP>(ok, s); }
std::string CodigoMPToDescricao(TCodigoMP t) { return std::string(Descricao(t)); }

}  // namespace tarvik::cfe
