#include "receipt/report_output.h"

#include <gtest/gtest.h>

#include <regex>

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

}  // namespace
}  // namespace tarvik::receipt
