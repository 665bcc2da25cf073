// The receipt renderer (pango and cairo) is not built for Windows yet: a report cannot
// be made, so nothing past its constructor runs.
#include "base/exceptions.h"
#include "receipt/band_report.h"
#include "receipt/renderizacao_indisponivel.h"

namespace tarvik::receipt {

// Each member below ends here, and the TBandReport constructor calls it too, so no report finishes
// construction and the band members are never reached through one.
void RenderizacaoIndisponivel() {
  throw base::EPdvException("Impressão e PDF do extrato indisponíveis no Windows nesta versão");
}

// An element type with nothing but a virtual destructor, enough for the unique_ptr vectors of
// TBand and TBandReport to be destroyed.
struct TBandElement {
  virtual ~TBandElement() = default;
};
struct TBandReport::TImpl {};

// Band construction, destruction and move need no renderer, so these are the only members here
// that do not throw.
TBand::TBand(TBandReport& report) : fReport(report) {}
TBand::~TBand() = default;
TBand::TBand(TBand&&) noexcept = default;
void TBand::Add(std::unique_ptr<TBandElement>, double) { RenderizacaoIndisponivel(); }
void TBand::Reserve(double) { RenderizacaoIndisponivel(); }
// RenderizacaoIndisponivel always throws, so control never reaches the end of this value-returning
// function.
double TBand::Text(double, double, double, const std::string&, const TFont&, TAlign) {
  RenderizacaoIndisponivel();
}
void TBand::Picture(double, double, double, double, const TPicture&) { RenderizacaoIndisponivel(); }
void TBand::Bars(double, double, double, double, const std::vector<bool>&) {
  RenderizacaoIndisponivel();
}
void TBand::QRCode(double, double, double, double, const TQRCode&) { RenderizacaoIndisponivel(); }
void TBand::Line(double, TLineStyle) { RenderizacaoIndisponivel(); }

TBandReport::TBandReport(double width) : fWidth(width) { RenderizacaoIndisponivel(); }
TBandReport::~TBandReport() = default;
void TBandReport::Append(TBand&&) { RenderizacaoIndisponivel(); }
double TBandReport::TextWidth(const std::string&, const TFont&) const {
  RenderizacaoIndisponivel();
}
void TBandReport::Draw(cairo_t*) const { RenderizacaoIndisponivel(); }

}  // namespace tarvik::receipt
