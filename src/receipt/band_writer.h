// Helpers shared by the receipt layouts: centred and label/value lines, text shrunk to
// fit one line, and the footer with the supplier's texts.
#pragma once

#include <string>

#include "base/currency.h"
#include "receipt/band_report.h"
#include "receipt/picture.h"

namespace tarvik::receipt {

inline TFont Arial(double pixels, bool bold = false) { return TFont{kArial, pixels, bold}; }

// Values as the receipts print them: "1.234,50", "-1,00", "+0,50".
std::string Money(base::Currency value);
std::string MinusMoney(base::Currency value);
std::string PlusMoney(base::Currency value);

// Appends lines of text to a report, each one band.
class TBandWriter {
 public:
  explicit TBandWriter(TBandReport& report) : fReport(report), fWidth(report.Width()) {}

  TBandReport& Report() const { return fReport; }
  double Width() const { return fWidth; }

  // A one-line text's font shrunk a point at a time, from `font` down to 6 points,
  // until the text fits `width`.
  TFont Shrunk(const std::string& text, TFont font, double width) const;
  // The height of one line in `font`.
  double LineHeight(const TFont& font) const;

  // One band of text over the report's width.
  void Centred(const std::string& text, const TFont& font) const;
  void Left(const std::string& text, const TFont& font) const;
  // A label at the left (from `x`) and a value at the right, on the label's first line.
  void LabelValue(const std::string& label, const std::string& value, const TFont& font,
                  double x = 0) const;
  // The logo in its box at the band's left when there is one to show; returns where
  // the texts beside it start (0 without a logo).
  static double Logo(TBand& band, const TPicture& picture, bool visible, double width,
                     double height);
  // A solid or dotted line over the width, with a little room above and below.
  void Rule(TLineStyle style) const;
  // The footer: a solid line, the supplier's `sistema` and `site` (those not empty),
  // `espaco_final` blank pixels and the dotted tear line.
  void Footer(const std::string& sistema, const std::string& site, double espaco_final) const;

 private:
  TBandReport& fReport;
  double fWidth;
};

}  // namespace tarvik::receipt
