/*
 * Checks how the operational status answer is read, from a built answer with and without the final
 * list. It also covers the enumeration conversions both ways, date parsing, and the partial fill
 * on a short answer. StatusAnswer builds the answer in the device's field order. Each test parses
 * it with TPdvSATResposta first, since LerStatus reads the parsed field list.
 */
#include "sat/status.h"

#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/date_time.h"
#include "sat/rede.h"
#include "sat/resposta.h"

namespace tarvik::sat {
namespace {

// A 10000 answer; `lista_final` false leaves LISTA_FINAL out (27 fields).
std::string StatusAnswer(bool lista_final, const std::string& estado = "2") {
  // The serial keeps its spaces to show that plain fields are taken untrimmed. Lower and mixed
  // case texts such as ipfix, conectado and Medio exercise case-insensitive matching.
  std::string answer =
      "42|10000|Resposta com Sucesso.|0|| 900004019 |ipfix|192.168.0.10|00:0C:41:82:25:E8|"
      "255.255.255.0|192.168.0.1|8.8.8.8|8.8.4.4|conectado|Medio|4 GB|1 MB|20241228083257|"
      "01.05.00|0.08|000123|000001|";
  // This one field, inserted at index 22, is what takes the answer from 27 to 28 fields.
  if (lista_final) answer += "000123|";
  // The certificate dates carry only YYYYMMDD, so they read as midnight.
  return answer + "20241228083000|20241227120000|20230101|20280101|" + estado;
}

TEST(TPdvSATStatusTest, ReadsTwentyEightFields) {
  TPdvSATResposta resposta;
  resposta.SetRetornoStr(StatusAnswer(true));
  ASSERT_EQ(resposta.RetornoLst().size(), 28u);
  TPdvSATStatus status;
  TPdvSATRede rede;
  LerStatus(resposta, status, rede);
  // The spaces stay because LerStatus does not trim text fields.
  EXPECT_EQ(status.NSERIE, " 900004019 ");
  EXPECT_EQ(rede.tipoLan, TTipoLan::lanIPFIX);
  EXPECT_EQ(rede.lanIP, "192.168.0.10");
  EXPECT_EQ(status.LAN_MAC, "00:0C:41:82:25:E8");
  EXPECT_EQ(rede.lanMask, "255.255.255.0");
  EXPECT_EQ(rede.lanGW, "192.168.0.1");
  EXPECT_EQ(rede.lanDNS1, "8.8.8.8");
  EXPECT_EQ(rede.lanDNS2, "8.8.4.4");
  EXPECT_EQ(status.STATUS_LAN, TPdvSATStatusLan::lanCONECTADO);
  EXPECT_EQ(status.NIVEL_BATERIA, TPdvSATNivelBateria::batMEDIO);
  EXPECT_EQ(status.MT_TOTAL, "4 GB");
  EXPECT_EQ(status.MT_USADA, "1 MB");
  EXPECT_EQ(base::FormatDateTime("yyyy-mm-dd hh:nn:ss", status.DH_ATUAL), "2024-12-28 08:32:57");
  EXPECT_EQ(status.VER_SB, "01.05.00");
  EXPECT_EQ(status.VER_LAYOUT, "0.08");
  EXPECT_EQ(status.ULTIMO_CFe, "000123");
  EXPECT_EQ(status.LISTA_INICIAL, "000001");
  EXPECT_EQ(status.LISTA_FINAL, "000123");
  EXPECT_EQ(base::FormatDateTime("yyyy-mm-dd hh:nn:ss", status.DH_CFe), "2024-12-28 08:30:00");
  EXPECT_EQ(base::FormatDateTime("yyyy-mm-dd hh:nn:ss", status.DH_ULTIMA), "2024-12-27 12:00:00");
  // A date with no time part equals EncodeDate exactly.
  EXPECT_EQ(status.CERT_EMISSAO, base::EncodeDate(2023, 1, 1));
  EXPECT_EQ(status.CERT_VENCIMENTO, base::EncodeDate(2028, 1, 1));
  EXPECT_EQ(status.ESTADO_OPERACAO, TPdvSATEstadoOperacao::opBLOQUEIO_CONTRIBUINTE);
}

TEST(TPdvSATStatusTest, TwentySevenFieldsHaveNoFinalList) {
  TPdvSATResposta resposta;
  resposta.SetRetornoStr(StatusAnswer(false));
  ASSERT_EQ(resposta.RetornoLst().size(), 27u);
  TPdvSATStatus status;
  // A stale value must be cleared even though the 27-field layout never writes LISTA_FINAL.
  status.LISTA_FINAL = "stale";
  TPdvSATRede rede;
  LerStatus(resposta, status, rede);
  EXPECT_EQ(status.LISTA_FINAL, "");
  // The dates sit one field earlier and still read correctly.
  EXPECT_EQ(base::FormatDateTime("yyyy-mm-dd hh:nn:ss", status.DH_CFe), "2024-12-28 08:30:00");
  EXPECT_EQ(status.ESTADO_OPERACAO, TPdvSATEstadoOperacao::opBLOQUEIO_CONTRIBUINTE);
}

// A numeric state indexes the enumeration, and a name matches in any case. An unknown or empty
// state falls back to the first member.
TEST(TPdvSATStatusTest, EnumeratedFields) {
  struct {
    const char* estado;
    TPdvSATEstadoOperacao expected;
  } estados[] = {{"2", TPdvSATEstadoOperacao::opBLOQUEIO_CONTRIBUINTE},
                 {"bloqueio_sefaz", TPdvSATEstadoOperacao::opBLOQUEIO_SEFAZ},
                 {"BLOQUEIO_DESATIVACAO", TPdvSATEstadoOperacao::opBLOQUEIO_DESATIVACAO},
                 {"QUALQUER", TPdvSATEstadoOperacao::opDESBLOQUEADO},
                 {"", TPdvSATEstadoOperacao::opDESBLOQUEADO}};
  for (const auto& e : estados) {
    TPdvSATResposta resposta;
    resposta.SetRetornoStr(StatusAnswer(true, e.estado));
    TPdvSATStatus status;
    TPdvSATRede rede;
    LerStatus(resposta, status, rede);
    EXPECT_EQ(status.ESTADO_OPERACAO, e.expected) << e.estado;
  }
  bool ok = true;
  EXPECT_EQ(TPdvSATStatus::StrToStatusLan(ok, "conectado"), TPdvSATStatusLan::lanCONECTADO);
  // StrToStatusLan has no failure case: "DESCONECTADO" simply gives lanNAO_CONECTADO.
  EXPECT_EQ(TPdvSATStatus::StrToStatusLan(ok, "DESCONECTADO"), TPdvSATStatusLan::lanNAO_CONECTADO);
  EXPECT_EQ(TPdvSATStatus::StrToNivelBateria(ok, "baixo"), TPdvSATNivelBateria::batBAIXO);
  EXPECT_TRUE(ok);
  // An unknown battery text falls back to batALTO and sets ok false.
  EXPECT_EQ(TPdvSATStatus::StrToNivelBateria(ok, "cheio"), TPdvSATNivelBateria::batALTO);
  EXPECT_FALSE(ok);
  EXPECT_EQ(StrToTipoLan(ok, "pppoe"), TTipoLan::lanPPPoE);
  EXPECT_TRUE(ok);
  EXPECT_EQ(TPdvSATStatus::EstadoOperacaoToStr(TPdvSATEstadoOperacao::opBLOQUEIO_AUTONOMO),
            "BLOQUEIO_AUTONOMO");
  // Seven lies outside the enumeration, so the text is empty.
  EXPECT_EQ(TPdvSATStatus::NivelBateriaToStr(static_cast<TPdvSATNivelBateria>(7)), "");
  EXPECT_EQ(TPdvSATStatus::StatusLanToStr(TPdvSATStatusLan::lanNAO_CONECTADO), "NAO_CONECTADO");
  EXPECT_EQ(TipoLanToStr(TTipoLan::lanDHCP), "DHCP");
}

TEST(TPdvSATStatusTest, DateTimes) {
  EXPECT_EQ(SATStrToDateTime(""), 0);
  // Month 13 makes date encoding fail.
  EXPECT_EQ(SATStrToDateTime("20241332000000"), 0);
  // This text has thirteen characters, and hour 25 fails even though the seconds part is a single
  // digit.
  EXPECT_EQ(SATStrToDateTime("2024122825000"), 0);
  // Non-digit parts read as -1, so encoding fails.
  EXPECT_EQ(SATStrToDateTime("abcdefgh"), 0);
  // Surrounding spaces are trimmed and a date alone reads as midnight. 2024 is a leap year, so
  // February 29 is valid.
  EXPECT_EQ(SATStrToDateTime(" 20240229 "), base::EncodeDate(2024, 2, 29));
  EXPECT_NE(SATStrToDateTime("20241228235959"), 0);
}

// The answer has eight fields, so reading stops at index 8 (LAN_MAC). By then NSERIE at 5 and
// lanIP at 7 are already set.
TEST(TPdvSATStatusTest, TooFewFieldsRaisesTheListError) {
  TPdvSATResposta resposta;
  resposta.SetRetornoStr("42|10000|Resposta com Sucesso.|0||900004019|DHCP|10.0.0.1");
  TPdvSATStatus status;
  TPdvSATRede rede;
  EXPECT_THROW(LerStatus(resposta, status, rede), std::out_of_range);
  EXPECT_EQ(status.NSERIE, "900004019");
  EXPECT_EQ(rede.lanIP, "10.0.0.1");
  // Clear restores the defaults: empty texts and the first member of each enumeration.
  status.Clear();
  EXPECT_EQ(status.NSERIE, "");
  EXPECT_EQ(status.STATUS_LAN, TPdvSATStatusLan::lanCONECTADO);
  EXPECT_EQ(status.NIVEL_BATERIA, TPdvSATNivelBateria::batALTO);
}

}  // namespace
}  // namespace tarvik::sat
