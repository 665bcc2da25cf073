#include "receipt/report_output.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <regex>

#include "receipt/code128.h"
#include "receipt/qr_code.h"

namespace tarvik::receipt {
namespace {

int PageCount(const std::string& pdf) {
  const std::regex page("/Type /Page[^s]");
  return int(std::distance(std::sregex_iterator(pdf.begin(), pdf.end(), page),
                           std::sregex_iterator()));
}

TEST(ReportOutputTest, ContinuousRollIsOnePageAsLongAsTheContent) {
  TPaper paper;
  paper.MargemSuperior = 2;
  paper.MargemInferior = 4;
  paper.MargemEsquerda = paper.MargemDireita = 2;
  TBandReport report(PrintableWidth(paper));
  EXPECT_NEAR(PrintableWidth(paper), 287, 0.5);  // 80 mm less 4 mm
  report.Space(2000);
  EXPECT_NEAR(PageHeightMm(report, paper), 2000 / kPixelsPerMm + 6, 0.3);
  EXPECT_EQ(PageCount(RenderPDF(report, paper, "titulo")), 1);

  paper.Continuo = false;
  paper.HeightMm = 100;  // 378 pixels, 355 of them for content
  EXPECT_NEAR(PageHeightMm(report, paper), 100, 0.01);
  EXPECT_EQ(PageCount(RenderPDF(report, paper, "titulo")), 6);
}

TEST(ReportOutputTest, PngIsTheRollAtTheResolutionAsked) {
  TPaper paper;
  TBandReport report(PrintableWidth(paper));
  report.Space(96);
  const std::string png = RenderPNG(report, paper, 192);
  ASSERT_GT(png.size(), 24u);
  EXPECT_EQ(png.substr(1, 3), "PNG");
  auto be32 = [&](std::size_t at) {
    return (unsigned(std::uint8_t(png[at])) << 24) | (unsigned(std::uint8_t(png[at + 1])) << 16) |
           (unsigned(std::uint8_t(png[at + 2])) << 8) | unsigned(std::uint8_t(png[at + 3]));
  };
  EXPECT_EQ(be32(16), 605u);  // 80 mm at 192 dpi
  EXPECT_EQ(be32(20), 192u);  // one inch of content, no margins
}

// Lengths of the runs of equal dots along row `y` from `x0` to `x1`, the first run
// (white) dropped; with the last run it measures the quiet zone, which is not a module.
std::vector<int> Runs(const TMonochrome& image, int y, int x0, int x1) {
  std::vector<int> runs;
  int start = x0;
  for (int x = x0 + 1; x <= x1; ++x) {
    if (x == x1 || image.Black(x, y) != image.Black(start, y)) {
      runs.push_back(x - start);
      start = x;
    }
  }
  if (runs.size() < 3) return {};
  return std::vector<int>(runs.begin() + 1, runs.end() - 1);
}

// Every bar and space of a bar code, and every module of a QR code, is a whole number
// of printer dots, the same for all, at resolutions that are no multiple of 96 dpi.
TEST(ReportOutputTest, MonochromeSymbolsAreWholeDotsPerModule) {
  TPaper paper;
  paper.MargemEsquerda = 2.3;  // no whole dot at any of these resolutions
  const std::vector<bool> bars = Code128("3524126089285800013059");
  const TQRCode qr("35241260892858000130590014453640106945747522|20241228083257|23.90||AB", 1);
  for (double dpi : {180.0, 203.0, 300.0}) {
    SCOPED_TRACE(dpi);
    TBandReport report(PrintableWidth(paper));
    TBand band(report);
    band.Bars(3.7, 5.3, 271.3, 26, bars);
    band.QRCode(0.4, 40.2, 143.3, 135, qr);
    report.Append(std::move(band));
    const TMonochrome image = RenderMonochrome(report, paper, dpi);
    EXPECT_EQ(image.Width, int(std::ceil(80 / 25.4 * dpi)));

    // Bar code: one row through the bars; each run a multiple of the narrowest, which is
    // the module, and the runs add up to the symbol's modules.
    const std::vector<int> bar_runs = Runs(image, int(20 * dpi / 96), 0, image.Width);
    ASSERT_FALSE(bar_runs.empty());
    const int module = *std::min_element(bar_runs.begin(), bar_runs.end());
    EXPECT_EQ(module, int(std::floor(271.3 / double(bars.size()) * dpi / 96)));
    int modules = 0;
    for (int run : bar_runs) {
      EXPECT_EQ(run % module, 0) << run;
      modules += run / module;
    }
    EXPECT_EQ(modules, int(bars.size()));

    // QR code: rows through the symbol; runs in whole modules of the largest size that
    // fits the box.
    const int qr_module = int(std::floor(135.0 / qr.Size() * dpi / 96));
    const int top = int(40.2 * dpi / 96);
    for (int y = top; y < top + int(135 * dpi / 96); y += 3) {
      for (int run : Runs(image, y, 0, image.Width)) EXPECT_EQ(run % qr_module, 0) << y;
    }
  }
}

}  // namespace
}  // namespace tarvik::receipt
