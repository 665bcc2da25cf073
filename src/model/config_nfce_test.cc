/*
 * Checks LerConfigNfce against INI text parsed in memory. It covers the defaults of an empty file;
 * values as Windows tools write them, with CRLF, quotes, padding and a lower-case section name;
 * and out-of-range or non-numeric values combined with a state other than São Paulo.
 */
#include "model/config_nfce.h"

#include <gtest/gtest.h>

#include "base/ini_file.h"

namespace tarvik::model {
namespace {

// Parses the text without touching the disk, so each test states its whole INI inline.
TConfigNfce Ler(const std::string& ini) { return LerConfigNfce(base::IniFile::Parse(ini)); }

TEST(ConfigNfce, DefaultsAreSaoPauloHomologacao) {
  const TConfigNfce nfce = Ler("");
  EXPECT_EQ(nfce.Ambiente, TAmbienteNfce::Homologacao);
  EXPECT_EQ(nfce.UF, 35);
  EXPECT_EQ(nfce.Serie, 1);
  EXPECT_EQ(nfce.NumeroInicial, 1);
  EXPECT_EQ(nfce.TempoLimite, 15);
  EXPECT_EQ(nfce.URLAutorizacao,
            "https://homologacao.nfce.fazenda.sp.gov.br/ws/NFeAutorizacao4.asmx");
  EXPECT_EQ(nfce.URLInutilizacao,
            "https://homologacao.nfce.fazenda.sp.gov.br/ws/NFeInutilizacao4.asmx");
  EXPECT_EQ(nfce.URLQRCode, "https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode");
}

// "[nfce]" still matches the section, the quoted Ambiente and CSC lose their quotes, and " 1500 "
// parses once trimmed.
TEST(ConfigNfce, ReadsKeysAsWindowsToolsWriteThem) {
  const TConfigNfce nfce =
      Ler("[nfce]\r\nAmbiente=\"1\"\r\nSerie=890\r\nNumeroInicial= 1500 \r\nIdCSC=000001\r\n"
          "CSC=\"0123456789ABCDEF0123456789ABCDEF0123\"\r\nCertificado=C:\\Loja Ação\\a1.pfx\r\n"
          "SenhaCertificado=\" s3nh@ "
          "\"\r\nURLStatus=https://127.0.0.1:9443/ws/NFeStatusServico4.asmx\r\n"
          "TempoLimite=5\r\n");
  EXPECT_EQ(nfce.Ambiente, TAmbienteNfce::Producao);
  EXPECT_EQ(nfce.Serie, 890);
  EXPECT_EQ(nfce.NumeroInicial, 1500);
  EXPECT_EQ(nfce.IdCSC, "000001");
  EXPECT_EQ(nfce.CSC, "0123456789ABCDEF0123456789ABCDEF0123");
  EXPECT_EQ(nfce.Certificado, "C:\\Loja Ação\\a1.pfx");
  EXPECT_EQ(nfce.SenhaCertificado, " s3nh@ ");  // a password's blanks are its own
  EXPECT_EQ(nfce.URLStatus, "https://127.0.0.1:9443/ws/NFeStatusServico4.asmx");
  // URLAutorizacao is absent from the INI, so it takes São Paulo's production default, because
  // Ambiente is 1.
  EXPECT_EQ(nfce.URLAutorizacao, "https://nfce.fazenda.sp.gov.br/ws/NFeAutorizacao4.asmx");
  EXPECT_EQ(nfce.URLChave, "https://www.nfce.fazenda.sp.gov.br/consulta");
  EXPECT_EQ(nfce.TempoLimite, 5);
}

// UF=23 is inside 11..53 and so is kept, but it has no built-in addresses, so the URLs stay blank.
// TempoLimite=abc fails to parse and keeps 15.
TEST(ConfigNfce, OutOfRangeKeepsDefaultsAndOtherStatesHaveNoAddresses) {
  const TConfigNfce nfce =
      Ler("[NFCe]\nAmbiente=3\nSerie=1000\nNumeroInicial=0\nUF=23\nTempoLimite=abc\n");
  EXPECT_EQ(nfce.Ambiente, TAmbienteNfce::Homologacao);
  EXPECT_EQ(nfce.Serie, 1);
  EXPECT_EQ(nfce.NumeroInicial, 1);
  EXPECT_EQ(nfce.UF, 23);
  EXPECT_EQ(nfce.TempoLimite, 15);
  EXPECT_EQ(nfce.URLAutorizacao, "");
  EXPECT_EQ(nfce.URLQRCode, "");
}

}  // namespace
}  // namespace tarvik::model
