// Fiscal code tables of the CF-e: the enumerations the document holds and their codes
// in the coupon XML, one table each (texto_enum.h) from which both directions come.
// Reading, letter case is ignored and an unknown code gives the table's first member
// with ok false. No conversion raises.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "cfe/texto_enum.h"

namespace tarvik::cfe {

enum TTipoAmbiente { taProducao, taHomologacao };

enum TOrigemMercadoria {
  oeNacional,
  oeEstrangeiraImportacaoDireta,
  oeEstrangeiraAdquiridaBrasil,
  oeNacionalConteudoImportacaoSuperior40,
  oeNacionalProcessosBasicos,
  oeNacionalConteudoImportacaoInferiorIgual40,
  oeEstrangeiraImportacaoDiretaSemSimilar,
  oeEstrangeiraAdquiridaBrasilSemSimilar,
  oeNacionalConteudoImportacaoSuperior70,
  oeReservadoParaUsoFuturo,
  oeVazio
};

enum TCSTIcms {
  cst00,
  cst10,
  cst20,
  cst30,
  cst40,
  cst41,
  cst45,
  cst50,
  cst51,
  cst60,
  cst70,
  cst80,
  cst81,
  cst90,
  cstPart10,
  cstPart90,
  cstRep41,
  cstVazio,
  cstICMSOutraUF,
  cstICMSSN,
  cstRep60,
  cst02,
  cst15,
  cst53,
  cst61
};

enum TCSOSNIcms {
  csosnVazio,
  csosn101,
  csosn102,
  csosn103,
  csosn201,
  csosn202,
  csosn203,
  csosn300,
  csosn400,
  csosn500,
  csosn900
};

enum TCstPis {
  pis01,
  pis02,
  pis03,
  pis04,
  pis05,
  pis06,
  pis07,
  pis08,
  pis09,
  pis49,
  pis50,
  pis51,
  pis52,
  pis53,
  pis54,
  pis55,
  pis56,
  pis60,
  pis61,
  pis62,
  pis63,
  pis64,
  pis65,
  pis66,
  pis67,
  pis70,
  pis71,
  pis72,
  pis73,
  pis74,
  pis75,
  pis98,
  pis99
};

enum TCstCofins {
  cof01,
  cof02,
  cof03,
  cof04,
  cof05,
  cof06,
  cof07,
  cof08,
  cof09,
  cof49,
  cof50,
  cof51,
  cof52,
  cof53,
  cof54,
  cof55,
  cof56,
  cof60,
  cof61,
  cof62,
  cof63,
  cof64,
  cof65,
  cof66,
  cof67,
  cof70,
  cof71,
  cof72,
  cof73,
  cof74,
  cof75,
  cof98,
  cof99
};

enum TRegTrib { RTSimplesNacional, RTRegimeNormal };

enum TRegTribISSQN {
  RTISSMicroempresaMunicipal,
  RTISSEstimativa,
  RTISSSociedadeProfissionais,
  RTISSCooperativa,
  RTISSMEI,
  RTISSMEEPP,
  RTISSNenhum
};

enum TindRatISSQN { irSim, irNao };
enum TindRegra { irArredondamento, irTruncamento };
enum TindIncentivo { iiSim, iiNao };

enum TCodigoMP {
  mpDinheiro,
  mpCheque,
  mpCartaodeCredito,
  mpCartaodeDebito,
  mpCreditoLoja,
  mpValeAlimentacao,
  mpValeRefeicao,
  mpValePresente,
  mpValeCombustivel,
  mpBoletoBancario,
  mpDepositoBancario,
  mpPagamentoInstantaneo,
  mpTransfBancario,
  mpProgramaFidelidade,
  mpSemPagamento,
  mpOutros
};

// Field kinds with which the element writer and the reader format values.
enum TTipoCampo {
  tcStr,
  tcInt,
  tcDat,
  tcDatHor,
  tcEsp,
  tcDe2,
  tcDe3,
  tcDe4,
  tcDe5,
  tcDe6,
  tcDe7,
  tcDe8,
  tcDe10,
  tcHor,
  tcDatCFe,
  tcHorCFe,
  tcDatVcto,
  tcDatHorCFe,
  tcBoolStr,
  tcStrOrig,
  tcNumStr,
  tcInt64,
  tcDe1,
  tcDatBol
};

// The code table of each enumeration.
std::span<const TTextoEnum<TTipoAmbiente>> Textos(TTipoAmbiente);
std::span<const TTextoEnum<TOrigemMercadoria>> Textos(TOrigemMercadoria);
std::span<const TTextoEnum<TCSTIcms>> Textos(TCSTIcms);
std::span<const TTextoEnum<TCSOSNIcms>> Textos(TCSOSNIcms);
std::span<const TTextoEnum<TCstPis>> Textos(TCstPis);
std::span<const TTextoEnum<TCstCofins>> Textos(TCstCofins);
std::span<const TTextoEnum<TRegTrib>> Textos(TRegTrib);
std::span<const TTextoEnum<TRegTribISSQN>> Textos(TRegTribISSQN);
std::span<const TTextoEnum<TindRatISSQN>> Textos(TindRatISSQN);
std::span<const TTextoEnum<TindRegra>> Textos(TindRegra);
std::span<const TTextoEnum<TindIncentivo>> Textos(TindIncentivo);
std::span<const TTextoEnum<TCodigoMP>> Textos(TCodigoMP);

// Conversions over two parallel tables of the same length, for callers that hold
// their own: writing, the last entry of a member wins; reading, the last entry of a
// code.
std::string EnumeradoToStr(int t, std::span<const std::string_view> AString,
                           std::span<const int> AEnumerados);
int StrToEnumerado(bool& ok, std::string_view s, std::span<const std::string_view> AString,
                   std::span<const int> AEnumerados);

// The conversions by name, as the rest of the service calls them.
std::string TpAmbToStr(TTipoAmbiente t);
TTipoAmbiente StrToTpAmb(bool& ok, std::string_view s);
std::string OrigToStr(TOrigemMercadoria t);
TOrigemMercadoria StrToOrig(bool& ok, std::string_view s);
std::string CSTICMSToStr(TCSTIcms t);
TCSTIcms StrToCSTICMS(bool& ok, std::string_view s);
std::string CSOSNIcmsToStr(TCSOSNIcms t);
TCSOSNIcms StrToCSOSNIcms(bool& ok, std::string_view s);
std::string CSTPISToStr(TCstPis t);
TCstPis StrToCSTPIS(bool& ok, std::string_view s);
std::string CSTCOFINSToStr(TCstCofins t);
TCstCofins StrToCSTCOFINS(bool& ok, std::string_view s);
std::string RegTribToStr(TRegTrib t);
TRegTrib StrToRegTrib(bool& ok, std::string_view s);
std::string RegTribISSQNToStr(TRegTribISSQN t);
TRegTribISSQN StrToRegTribISSQN(bool& ok, std::string_view s);
std::string indRatISSQNToStr(TindRatISSQN t);
TindRatISSQN StrToindRatISSQN(bool& ok, std::string_view s);
std::string indRegraToStr(TindRegra t);
TindRegra StrToindRegra(bool& ok, std::string_view s);
std::string indIncentivoToStr(TindIncentivo t);
TindIncentivo StrToindIncentivo(bool& ok, std::string_view s);
std::string CodigoMPToStr(TCodigoMP t);
TCodigoMP StrToCodigoMP(bool& ok, std::string_view s);

// Display text of a payment method ("Cartão de Crédito").
std::string CodigoMPToDescricao(TCodigoMP t);

}  // namespace tarvik::cfe
