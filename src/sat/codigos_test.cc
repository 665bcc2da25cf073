/*
 * Checks the three code-to-text tables of codigos.h by sweeping whole ranges of codes and counting
 * those that get their own text, then comparing exact texts for a few codes. The counts fix the
 * size of each table, so adding or removing an entry makes a test fail. Unknown codes show
 * differently in each table: MensagemCodigoRetorno returns an empty string, while MotivocStat and
 * MotivoInvalidoVenda return a fixed default text.
 */
#include "sat/codigos.h"

#include <gtest/gtest.h>

namespace tarvik::sat {
namespace {

// The text MotivocStat returns for unknown codes, compared byte for byte.
const char kDefaultcStat[] = "Rejeição não catalogada na nota técnica 2013/001.";

TEST(CodigosTest, EveryListedReturnCodeHasAText) {
  int with_text = 0;
  for (int code = 0; code < 20000; ++code) {
    if (MensagemCodigoRetorno(code).empty()) continue;
    ++with_text;
    // The thousands give the family and the remainder the position within it: 6010 is family 6,
    // remainder 10.
    int family = code / 1000, rest = code % 1000;
    EXPECT_TRUE(family >= 4 && family <= 18) << code;
    EXPECT_TRUE(rest <= 10 || rest == 98 || rest == 99) << code;
  }
  // The 15 families each have codes 0, 98 and 99 (45 texts); the other 55 fall between 1 and 10.
  EXPECT_EQ(with_text, 100);
  for (int family = 4; family <= 18; ++family) {
    EXPECT_NE(MensagemCodigoRetorno(family * 1000), "") << family;
    EXPECT_NE(MensagemCodigoRetorno(family * 1000 + 98), "") << family;
    EXPECT_NE(MensagemCodigoRetorno(family * 1000 + 99), "") << family;
  }
}

TEST(CodigosTest, ReturnCodeSpotChecks) {
  EXPECT_EQ(MensagemCodigoRetorno(6000),
            "Emitido com sucesso + conteúdo notas. Retorno CF-e-SAT ao AC para contingência.");
  EXPECT_EQ(MensagemCodigoRetorno(6010), "Erro de validação do conteúdo.");
  EXPECT_EQ(MensagemCodigoRetorno(11003), "Sessão não existe. AC deve executar a sessão novamente.");
  // The trailing space is part of the expected text.
  EXPECT_EQ(MensagemCodigoRetorno(5000), "Certificado transmitido com Sucesso ");
  // 6011 has no text because its remainder 11 lies past 10.
  EXPECT_EQ(MensagemCodigoRetorno(6011), "");
  EXPECT_EQ(MensagemCodigoRetorno(0), "");
}

TEST(CodigosTest, EveryListedcStatHasAText) {
  int with_text = 0;
  for (int code = 0; code < 2000; ++code) {
    // Unknown codes return the default text rather than an empty string, so the count compares
    // against that default.
    if (MotivocStat(code) != kDefaultcStat) ++with_text;
  }
  EXPECT_EQ(with_text, 237);
  // Codes within the listed ranges that must still fall back to the default.
  for (int code : {111, 279, 451, 536, 538, 99, 130, 401, 606, 998})
    EXPECT_EQ(MotivocStat(code), kDefaultcStat) << code;
  EXPECT_EQ(MotivocStat(100), "CF-e-SAT processado com sucesso");
  EXPECT_EQ(MotivocStat(102), "CF-e-SAT processado – verificar inconsistências");
  EXPECT_EQ(MotivocStat(204), "Rejeição: Duplicidade de CF-e-SAT");
  EXPECT_EQ(MotivocStat(234), "Alerta: Razão Social/Nome do destinatário em branco");
  EXPECT_EQ(MotivocStat(600), "Serviço Temporariamente Indisponível");
  EXPECT_EQ(MotivocStat(999), "Rejeição: Erro não catalogado");
}

TEST(CodigosTest, EveryListedSaleErrorHasAText) {
  int with_text = 0;
  for (int code = 0; code < 10000; ++code) {
    if (MotivoInvalidoVenda(code) != "Erro não identificado") ++with_text;
  }
  EXPECT_EQ(with_text, 81);  // 82 codes; 1999 reads like the default
  EXPECT_EQ(MotivoInvalidoVenda(0), "Erro não identificado");
  EXPECT_EQ(MotivoInvalidoVenda(1999), "Erro não identificado");
  EXPECT_EQ(MotivoInvalidoVenda(1002), "Código da UF não confere com a Tabela do IBGE");
  EXPECT_EQ(MotivoInvalidoVenda(1005),
            "Alerta Versão do leiaute do arquivo de entrada do SAT não é a mais atual");
  // Two codes share one text.
  EXPECT_EQ(MotivoInvalidoVenda(1222), MotivoInvalidoVenda(1455));
  EXPECT_EQ(MotivoInvalidoVenda(1455), "Assinatura do Aplicativo Comercial não é válida");
  EXPECT_EQ(MotivoInvalidoVenda(1998),
            "Não é possível gerar o cupom com os dados de entrada informados, pois resultam "
            "valores negativos");
}

}  // namespace
}  // namespace tarvik::sat
