// Pages of a band report as PDF or PNG.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "receipt/band_report.h"

namespace tarvik::receipt {

// Paper and margins. Width and margins are what the printer sees; the report is drawn
// inside the margins.
struct TPaper {
  double WidthMm = 80;
  double MargemSuperior = 0;  // millimetres
  double MargemInferior = 0;
  double MargemEsquerda = 0;
  double MargemDireita = 0;
  // A continuous roll has one page as long as the content; otherwise the content is
  // cut into pages of HeightMm.
  bool Continuo = true;
  double HeightMm = 297;
};

// Report pixels per millimetre (96 per inch).
inline constexpr double kPixelsPerMm = 96 / 25.4;

// The printable width of `paper` in report pixels.
double PrintableWidth(const TPaper& paper);

// Height of one page of `report` on `paper`, margins included.
double PageHeightMm(const TBandReport& report, const TPaper& paper);

// The report as a PDF document, titled `title`.
std::string RenderPDF(const TBandReport& report, const TPaper& paper, const std::string& title);

// The first (for a continuous roll, the only) page as a PNG image of `dpi` dots per inch.
std::string RenderPNG(const TBandReport& report, const TPaper& paper, double dpi);

// A black-and-white raster, rows top to bottom, each row BytesPerRow() bytes with the
// leftmost dot in the high bit of its first byte; a set bit is black. Dots past Width
// in a row's last byte are white.
struct TMonochrome {
  int Width = 0;
  int Height = 0;
  std::vector<std::uint8_t> Bits;
  int BytesPerRow() const { return (Width + 7) / 8; }
  bool Black(int x, int y) const {
    return Bits[std::size_t(y) * std::size_t(BytesPerRow()) + std::size_t(x / 8)] &
           (0x80 >> (x % 8));
  }
};

// The image that RenderPNG makes, each dot black when darker than mid-grey.
TMonochrome RenderMonochrome(const TBandReport& report, const TPaper& paper, double dpi);

}  // namespace tarvik::receipt
