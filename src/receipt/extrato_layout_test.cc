/*
 * Exercises the public layout helpers on the fixture coupon. It checks item line alignment, fuel
 * pricing, tax, the EAN code and the no-room case. It also checks the order of the fiscal notes
 * and the refusal of bad access keys by MontarExtrato.
 */
#include "receipt/extrato_layout.h"

#include <gtest/gtest.h>

#include "base/exceptions.h"
#include "base/text.h"
#include "cfe/cfe.h"
#include "receipt/pdv_sat_extrato_report_class.h"
#include "testutil/cfe_fixture.h"

namespace tarvik::receipt {
namespace {

using base::Currency;

// Overrides Imprimir with a no-op, so the settings can be created and passed to the layout
// helpers.
class Settings : public TPdvSATExtratoReportClass {
 protected:
  void Imprimir(const cfe::TCFe&) override {}
};

TEST(ExtratoLayoutTest, ItemLineKeepsQuantityInPlace) {
  auto coupon = testutil::MakeCoupon();
  coupon->Det[0].Prod.xProd = "PARAFUSO SEXTAVADO ZINCADO M8 X 40 MM COM PORCA E ARRUELA LISA";
  // The description's padding spaces are trimmed before fitting, so the line begins "P1002 ÓLEO ".
  coupon->Det[1].Prod.xProd = "  ÓLEO  ";
  Settings settings;
  const int width = 60;
  const std::string first = LinhaItem(*coupon, 0, settings, width).Texto();
  const std::string second = LinhaItem(*coupon, 1, settings, width).Texto();
  EXPECT_EQ(base::Utf8Length(first), base::Utf8Length(second));
  // The description takes the room left by the line built around the marker; the
  // marker's own 9 characters ("[DesProd]") are not given back.
  EXPECT_EQ(base::Utf8Length(first), std::size_t(width) - 9);
  // Counts the characters before the last " 1 UN X ", which marks where the quantity starts.
  auto quantity_column = [](const std::string& line) {
    return base::Utf8Length(line.substr(0, line.rfind(" 1 UN X ")));
  };
  EXPECT_EQ(quantity_column(first), quantity_column(second));
  EXPECT_TRUE(first.starts_with("P1001 PARAFUSO SEXTAVADO ZINCADO")) << first;
  EXPECT_TRUE(second.starts_with("P1002 ÓLEO ")) << second;
  EXPECT_TRUE(second.ends_with(" 1 UN X 11,80")) << second;
}

TEST(ExtratoLayoutTest, ItemLineFuelTaxEanAndNoRoom) {
  auto coupon = testutil::MakeCoupon();
  cfe::TDetCollectionItem& det = coupon->Det[0];
  det.Prod.EhCombustivel = true;
  // Three decimals are expected below because the item is a fuel.
  det.Prod.vUnCom = 5.799;
  det.Prod.qCom = Currency::FromDouble(10.5);
  det.Prod.uCom = " L ";
  det.Prod.cEAN = "7891234567895";
  det.Imposto.vItem12741 = Currency::FromDouble(6.42);
  Settings settings;
  std::string line = LinhaItem(*coupon, 0, settings, 80).Texto();
  // Resto ends with the space after the tax parenthesis.
  EXPECT_TRUE(line.ends_with(" 10,50 L X 5,799 (6,42) ")) << line;
  EXPECT_TRUE(line.starts_with("P1001 PRODUTO")) << line;

  settings.ImprimeCodigoEan = true;
  EXPECT_TRUE(LinhaItem(*coupon, 0, settings, 80).Texto().starts_with("7891234567895 ")) << line;
  // Without room the description disappears; the rest stays whole.
  line = LinhaItem(*coupon, 0, settings, 5).Texto();
  // The description is empty, so the space after the code meets the space that opens the tail.
  EXPECT_EQ(line, "7891234567895  10,50 L X 5,799 (6,42) ");
}

TEST(ExtratoLayoutTest, FiscalObservations) {
  auto coupon = testutil::MakeCoupon();
  EXPECT_TRUE(ObservacoesFisco(*coupon).empty());
  coupon->Emit.cRegTrib = cfe::RTSimplesNacional;
  cfe::TobsFiscoCollectionItem& obs = coupon->obsFisco.New();
  obs.xCampo = "xCampo1";
  obs.xTexto = "xTexto1";
  const std::vector<std::string> want = {
      "ICMS a ser recolhido conforme LC 123/2006 - Simples Nacional", "xCampo1-xTexto1"};
  EXPECT_EQ(ObservacoesFisco(*coupon), want);
}

TEST(ExtratoLayoutTest, RefusesCouponWithoutKey) {
  Settings settings;
  const std::pair<const char*, const char*> cases[] = {
      {"", "Nenhum CFe carregado na memória"},
      {"3524126089285800013059001445364010694574752", "Chave de acesso inválida"},
      {"3524126089285800013059001445364010694574752X", "Chave de acesso inválida"},
  };
  for (const auto& [key, message] : cases) {
    auto coupon = testutil::MakeCoupon();
    coupon->infCFe.ID = key;
    // The report width is 286.
    TBandReport report(286);
    try {
      MontarExtrato(*coupon, settings, report);
      ADD_FAILURE() << "laid out a coupon with key \"" << key << "\"";
    } catch (const base::EPdvException& error) {
      EXPECT_TRUE(std::string(error.what()).starts_with(message)) << error.what();
    }
  }
}

}  // namespace
}  // namespace tarvik::receipt
