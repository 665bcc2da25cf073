/*
 * Checks the key's check digit, the assembled key, the cNF draw and the QR Code's hash, URL, token
 * id and digest forms against fixed expected values.
 */
#include "nfe/chave.h"

#include <gtest/gtest.h>

#include "base/date_time.h"
#include "nfe/qrcode.h"

namespace tarvik::nfe {
namespace {

TEST(NFeChave, CheckDigitOfTheWorkedExamples) {
  EXPECT_EQ(DigitoChave("5206043300991100250655012000000780026730161"), 5);
  EXPECT_EQ(DigitoChave("3526121234567800019965001000000123190000001"), 8);
  // Remainders 0 and 1 give 0; a remainder r above 1 gives 11 - r.
  EXPECT_EQ(DigitoChave("0000000000000000000000000000000000000000000"), 0);
  EXPECT_EQ(DigitoChave("0000000000000000000000000000000000000000006"), 0);  // 12: remainder 1
  EXPECT_EQ(DigitoChave("0000000000000000000000000000000000000000005"), 1);  // 10: remainder 10
}

// PreencherChave is called twice on the same note: the second call overwrites cDV and Id with
// those of the new tpEmis.
TEST(NFeChave, KeyFromTheNote) {
  TNFe n;
  n.ide.cUF = 35;
  n.ide.dhEmi.valor = base::EncodeDate(2026, 12, 16);
  n.emit.CNPJ = "12345678000199";
  n.ide.serie = 1;
  n.ide.nNF = 123;
  n.ide.tpEmis = 9;
  n.ide.cNF = 1;
  // tpEmis 9 sits just before the eight cNF digits 00000001, followed by check digit 7.
  EXPECT_EQ(PreencherChave(n), "35261212345678000199650010000001239000000017");
  n.ide.tpEmis = 1;
  EXPECT_EQ(PreencherChave(n), "35261212345678000199650010000001231000000011");
  EXPECT_EQ(n.infNFe.Id, "NFe35261212345678000199650010000001231000000011");
  EXPECT_EQ(n.ide.cDV, 1);
}

TEST(NFeChave, CnfIsEightDigitsAndNeverTheNumber) {
  int chamadas = 0;
  // A draw equal to the number is drawn again.
  int cNF = SortearCNF(1234, [&]() -> uint32_t { return ++chamadas == 1 ? 1234u : 4000000123u; });
  EXPECT_EQ(chamadas, 2);
  EXPECT_EQ(cNF, 123);  // 4000000123 % 10^8: only the eight digits are kept
  // The largest value below 10^8 passes through unchanged.
  EXPECT_EQ(SortearCNF(5, [] { return 99999999u; }), 99999999);
  // With no draw function, the system's random source must still give eight digits that differ
  // from nNF.
  for (int i = 0; i < 100; ++i) {
    int sorteado = SortearCNF(7);
    EXPECT_GE(sorteado, 0);
    EXPECT_LT(sorteado, 100000000);
    EXPECT_NE(sorteado, 7);
  }
}

TEST(NFeQrCode, HashOfTheWorkedExample) {
  EXPECT_EQ(HashQrCode("35261212345678000199650010000001231900000018|2|2|1",
                       "0123456789ABCDEF0123456789ABCDEF0123"),
            "39AF722BC79B60BFD41665AA6FE2E9EC29C387E7");
}

// The URL carries the key without its "NFe" prefix after "p=", and its hash equals the previous
// test's, which hashed the same "key|2|2|1" text with the same code.
TEST(NFeQrCode, OnlineV2FromTheNote) {
  TNFe n;
  n.infNFe.Id = "NFe35261212345678000199650010000001231900000018";
  TParametrosQrCode p{"https://qr.example/qrcode", "https://qr.example/consulta", "000001",
                      "0123456789ABCDEF0123456789ABCDEF0123"};
  EXPECT_EQ(QrCodeV2(n, p),
            "https://qr.example/qrcode?p=35261212345678000199650010000001231900000018|2|2|1|"
            "39AF722BC79B60BFD41665AA6FE2E9EC29C387E7");
}

TEST(NFeQrCode, TokenAndDigestForms) {
  struct Caso {
    const char* id;
    const char* token;
  } casos[] = {{"000001", "1"}, {"1", "1"}, {"0", "0"}, {"000000", "0"}, {"012300", "12300"}};
  for (const Caso& c : casos) EXPECT_EQ(IdTokenQrCode(c.id), c.token) << c.id;
  EXPECT_EQ(DigValQrCode("q+8="), "712B383D");
}

}  // namespace
}  // namespace tarvik::nfe
