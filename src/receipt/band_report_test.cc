/*
 * Tests what can be measured of TBandReport and TBand: text boxes that grow with their lines and
 * wrap, band heights stacking with Space, and one-line widths in both font families.
 */
#include "receipt/band_report.h"

#include <gtest/gtest.h>

namespace tarvik::receipt {
namespace {

TEST(TBandReportTest, TextBoxesGrowWithTheirText) {
  TBandReport report(286);
  const TFont font{kArial, 9, false};
  TBand band(report);
  const double one = band.Text(0, 0, 286, "uma linha", font, TAlign::taLeft);
  const double two = band.Text(0, 0, 286, "uma\nduas", font, TAlign::taLeft);
  // 200 W's with no space are one word wider than the 100-pixel box, so it can only wrap between
  // characters, into many lines.
  const double wrapped = band.Text(0, 0, 100, std::string(200, 'W'), font, TAlign::taLeft);
  EXPECT_GT(one, 8);
  EXPECT_NEAR(two, 2 * one, 1);
  EXPECT_GT(wrapped, 10 * one);  // a word wider than the box breaks between characters
  // All three boxes start at y 0, so the band's height is that of the tallest box, the wrapped
  // one.
  EXPECT_DOUBLE_EQ(band.Height(), wrapped);
  // Placed at y 500, an empty text would push the band's height to 500 if it took room; since it
  // takes none, the height stays that of the wrapped box.
  EXPECT_EQ(band.Text(0, 500, 286, "", font, TAlign::taLeft), 0);
  EXPECT_DOUBLE_EQ(band.Height(), wrapped);
}

TEST(TBandReportTest, BandsStackAndSpaceAdds) {
  TBandReport report(286);
  TBand first(report);
  first.Text(0, 5, 286, "texto", TFont{kCourierNew, 8, true}, TAlign::taCenter);
  const double first_height = first.Height();
  report.Append(std::move(first));
  report.Space(7);
  TBand second(report);
  second.Reserve(135);
  report.Append(std::move(second));
  // The first band's height (its box starts at y 5), then 7 pixels of space, then the 135 pixels
  // reserved by a band that holds no element.
  EXPECT_DOUBLE_EQ(report.Height(), first_height + 7 + 135);
}

TEST(TBandReportTest, MeasuresText) {
  TBandReport report(286);
  const TFont small{kArial, 9, false};
  const TFont large{kArial, 16, true};
  EXPECT_GT(report.TextWidth("LOJA BRASIL", large), report.TextWidth("LOJA BRASIL", small));
  // The metric twin of Courier New is monospaced.
  const TFont mono{kCourierNew, 9, false};
  EXPECT_DOUBLE_EQ(report.TextWidth("iiii", mono), report.TextWidth("WWWW", mono));
}

}  // namespace
}  // namespace tarvik::receipt
