// The whole road of a receipt: a sale sent to the SAT emulator through the real
// library binding, the returned coupon loaded by the SAT component, and its receipt
// exported through the component's ImprimirExtrato.
#include <gtest/gtest.h>

#include "cfe/cfe.h"
#include "receipt/extrato_formats.h"
#include "receipt/pdv_sat_extrato_layout.h"
#include "sat/emulador_fixture.h"
#include "testutil/receipt_probe.h"

namespace tarvik::receipt {
namespace {

class ExtratoEmuladorTest : public sat::testing::EmuladorFixture {
 protected:
  void SetUp() override { sat.Inicializar(); }
};

INSTANTIATE_SAT_SUITE(ExtratoEmuladorTest);

TEST_P(ExtratoEmuladorTest, IssuedCouponPrintsThroughTheSatComponent) {
  sat.EnviarDadosVenda(sat::testing::VendaDeTeste(3, "PARAFUSO AÇO INOX"));
  ASSERT_EQ(sat.Resposta().codigoDeRetorno(), 6000);
  const cfe::TCFe& coupon = sat.CFe();
  ASSERT_EQ(coupon.infCFe.ID.size(), 44u);

  TPdvSATExtratoLayout extrato;
  extrato.FormularioContinuo = true;
  extrato.Filtro = TPdvSATExtratoFiltro::fiPDF;
  extrato.SetPathPDF((dir / "pdf" / "satcfe.pdf").string());
  sat.SetExtrato(&extrato);
  sat.ImprimirExtrato();
  ASSERT_EQ(extrato.ArquivoPDF(), (dir / "pdf" / "satcfe.pdf").string());

  const std::string text = testutil::PdfText(extrato.ArquivoPDF());
  // The emulator works in the test environment.
  EXPECT_EQ(testutil::FirstMissingInOrder(
                text, {"EMULADOR", "CNPJ:" + coupon.Emit.CNPJ, "EXTRATO N° 000000", "=TESTE=",
                       "001 P1 PARAFUSO AÇO INOX 1 UN X 1,00 1,00", "003 P3", "TOTAL R$ 3,00",
                       "Dinheiro 3,00", FormatarChave(coupon.infCFe.ID),
                       "CONSUMIDOR NÃO IDENTIFICADO", "De olho na nota"}),
            "")
      << text;

  const std::string& key = coupon.infCFe.ID;
  const std::set<std::string> want = {
      "QR-Code:" + TPdvSATExtratoClass::CalcularConteudoQRCode(
                       key, coupon.Dest.CNPJCPF, coupon.ide.assinaturaQRCODE, coupon.Total.vCFe,
                       coupon.ide.DataHoraEmissao()),
      "CODE-128:" + key.substr(0, 22), "CODE-128:" + key.substr(22)};
  EXPECT_EQ(testutil::DecodeSymbols(testutil::PdfToPng(extrato.ArquivoPDF(), 300)), want);
}

}  // namespace
}  // namespace tarvik::receipt
