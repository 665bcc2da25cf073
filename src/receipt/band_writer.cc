/*
 * Builds receipt lines on a TBandReport: each helper makes one TBand, places text, a line or a
 * logo in it and appends it, so lines stack in call order. Shrunk and LineHeight only measure
 * through the report and append nothing. Money values are formatted the Brazilian way with two
 * places and an optional sign.
 */
#include "receipt/band_writer.h"

#include <algorithm>

#include "base/number_format.h"

namespace tarvik::receipt {
namespace {

// Report pixels are 1/96 inch and points 1/72, so one point is 4/3 pixel and the 6-point floor is
// 8 pixels.
constexpr double kPixelsPerPoint = 96.0 / 72.0;
constexpr double kMinimumPixels = 6 * kPixelsPerPoint;  // 6 points

}  // namespace

std::string Money(base::Currency value) { return base::FormatBR(value, 2); }
std::string MinusMoney(base::Currency value) { return "-" + Money(value); }
std::string PlusMoney(base::Currency value) { return "+" + Money(value); }

TFont TBandWriter::Shrunk(const std::string& text, TFont font, double width) const {
  // Steps down one point at a time, clamped to the floor, until the text fits. A 12-pixel font
  // steps to 10.67, then 9.33. A text still too wide at 6 points is returned at 6 points.
  while (font.Pixels > kMinimumPixels && fReport.TextWidth(text, font) > width)
    font.Pixels = std::max(kMinimumPixels, font.Pixels - kPixelsPerPoint);
  return font;
}

double TBandWriter::LineHeight(const TFont& font) const {
  // A throwaway band measures one line through a text box; it is never appended, so the report is
  // unchanged.
  TBand probe(fReport);
  return probe.Text(0, 0, fWidth, "0", font, TAlign::taLeft);
}

void TBandWriter::Centred(const std::string& text, const TFont& font) const {
  TBand band(fReport);
  band.Text(0, 0, fWidth, text, font, TAlign::taCenter);
  fReport.Append(std::move(band));
}

void TBandWriter::Left(const std::string& text, const TFont& font) const {
  TBand band(fReport);
  band.Text(0, 0, fWidth, text, font, TAlign::taLeft);
  fReport.Append(std::move(band));
}

void TBandWriter::LabelValue(const std::string& label, const std::string& value, const TFont& font,
                             double x) const {
  TBand band(fReport);
  // The value's box is its one-line width plus a pixel, so it does not wrap. The label gets the
  // rest from x and wraps downward when longer. For a width of 286, x 0 and a 40-pixel value, the
  // label box is 245 wide.
  const double value_width = fReport.TextWidth(value, font) + 1;
  band.Text(x, 0, fWidth - x - value_width, label, font, TAlign::taLeft);
  band.Text(fWidth - value_width, 0, value_width, value, font, TAlign::taRight);
  fReport.Append(std::move(band));
}

double TBandWriter::Logo(TBand& band, const TPicture& picture, bool visible, double width,
                         double height) {
  // Returning 0 makes the texts beside it start at the band's left edge.
  if (picture.Empty() || !visible) return 0;
  band.Picture(0, 0, width, height, picture);
  return width;
}

void TBandWriter::Rule(TLineStyle style) const {
  TBand band(fReport);
  // The line sits at y 2, and Reserve(4) makes the band at least 4 high, which leaves room above
  // and below it.
  band.Line(2, style);
  band.Reserve(4);
  fReport.Append(std::move(band));
}

void TBandWriter::Footer(const std::string& sistema, const std::string& site,
                         double espaco_final) const {
  TBand line(fReport);
  line.Line(2, TLineStyle::lsSolid);
  fReport.Append(std::move(line));
  fReport.Space(2);
  // Pointers avoid copying the two strings. Each non-empty one becomes its own centred band in
  // 8-pixel Courier New.
  for (const std::string* text : {&sistema, &site})
    if (!text->empty()) Centred(*text, TFont{kCourierNew, 8, false});

  fReport.Space(espaco_final);
  TBand end(fReport);
  end.Line(2, TLineStyle::lsDotted);
  fReport.Append(std::move(end));
}

}  // namespace tarvik::receipt
