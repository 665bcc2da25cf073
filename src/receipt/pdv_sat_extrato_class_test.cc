/*
 * Tests the SAT receipt base through a subclass whose Imprimir only records what it was given.
 * They cover the QR content, the QR message for each state, and the fallback to the linked coupon.
 * They also check the error when there is no coupon and the release callback.
 */
#include "receipt/pdv_sat_extrato_class.h"

#include <gtest/gtest.h>

#include "base/exceptions.h"
#include "cfe/cfe.h"
#include "testutil/cfe_fixture.h"

namespace tarvik::receipt {
namespace {

using base::Currency;

// Records what ImprimirExtrato hands to the renderer.
class RecordingExtrato : public TPdvSATExtratoClass {
 public:
  const cfe::TCFe* printed = nullptr;
  std::string message;

 protected:
  // Records the pointer and the message as they stand at render time, after ImprimirExtrato has
  // filled them.
  void Imprimir(const cfe::TCFe& cfe) override {
    printed = &cfe;
    message = MsgAppQRCode;
  }
};

TEST(TPdvSATExtratoClassTest, CalcularConteudoQRCode) {
  const std::string id = "35241260892858000130590014453640106945747522";
  // Every date and time field has two digits, so the expected "20241228083257" can be checked
  // piece by piece.
  const double when = base::EncodeDateTime({2024, 12, 28}, {8, 32, 57});
  // The spaces around the CPF are trimmed away and 23.9 gets two decimals.
  EXPECT_EQ(TPdvSATExtratoClass::CalcularConteudoQRCode(id, " 12345678909 ", "SIG==",
                                                        Currency::FromDouble(23.9), when),
            id + "|20241228083257|23.90|12345678909|SIG==");
  // An empty CPF or CNPJ still keeps its field, so two bars end up side by side.
  EXPECT_EQ(TPdvSATExtratoClass::CalcularConteudoQRCode(id, "", "SIG",
                                                        Currency::FromDouble(1234.5), when),
            id + "|20241228083257|1234.50||SIG");
}

TEST(TPdvSATExtratoClassTest, MessageFollowsTheCouponsState) {
  auto coupon = testutil::MakeCoupon();
  // State 35 and one other state, one for each branch of MensagemAppQRCode; a fresh receipt each
  // time, since a filled message is never replaced.
  for (int cUF : {35, 33}) {
    coupon->ide.cUF = cUF;
    RecordingExtrato extrato;
    // The summary layout is set beforehand to show that ImprimirExtrato switches to the complete
    // one.
    extrato.LayOut = TLayOut::loResumido;
    extrato.ImprimirExtrato(coupon.get());
    EXPECT_EQ(extrato.printed, coupon.get());
    EXPECT_EQ(extrato.LayOut, TLayOut::loCompleto);
    const std::string app = cUF == 35 ? "\"De olho na nota\"" : "\"Sua Nota Tem Valor\"";
    EXPECT_EQ(extrato.message, "Consulte o QR Code pelo aplicativo  " + app +
                                   ", disponível na AppStore (Apple) e PlayStore (Android)");
  }
  RecordingExtrato preset;
  preset.MsgAppQRCode = "mensagem da loja";
  // A message set beforehand reaches Imprimir untouched.
  preset.ImprimirExtrato(coupon.get());
  EXPECT_EQ(preset.message, "mensagem da loja");
}

TEST(TPdvSATExtratoClassTest, NoCouponAndNoSatComponent) {
  RecordingExtrato extrato;
  try {
    extrato.ImprimirExtrato();
    FAIL() << "printed without a coupon";
  } catch (const base::EPdvException& error) {
    EXPECT_STREQ(error.what(), "Componente PdvSAT não atribuído");
  }
  // The renderer was never reached.
  EXPECT_EQ(extrato.printed, nullptr);
}

TEST(TPdvSATExtratoClassTest, NoCouponTakesTheLinkedCoupon) {
  cfe::TCFe cfe;
  cfe.ide.cUF = 33;
  bool released = false;
  {
    RecordingExtrato extrato;
    extrato.CFeAtual = &cfe;
    extrato.AoLiberar = [&] { released = true; };
    extrato.ImprimirExtrato();
    EXPECT_EQ(extrato.printed, &cfe);
    EXPECT_NE(extrato.message.find("Sua Nota Tem Valor"), std::string::npos);
  }
  // Going away, the receipt component tells whoever linked it.
  EXPECT_TRUE(released);
}

}  // namespace
}  // namespace tarvik::receipt
