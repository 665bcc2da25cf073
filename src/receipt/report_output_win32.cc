// Without cairo on Windows yet (see band_report_win32.cc).
#include "receipt/renderizacao_indisponivel.h"
#include "receipt/report_output.h"

namespace tarvik::receipt {

// Each entry point of report_output.h only calls RenderizacaoIndisponivel, so on Windows no paper
// width, page height, PDF, PNG or raster is ever computed here.
double PrintableWidth(const TPaper&) { RenderizacaoIndisponivel(); }
double PageHeightMm(const TBandReport&, const TPaper&) { RenderizacaoIndisponivel(); }
std::string RenderPDF(const TBandReport&, const TPaper&, const std::string&) {
  RenderizacaoIndisponivel();
}
std::string RenderPNG(const TBandReport&, const TPaper&, double) { RenderizacaoIndisponivel(); }
TMonochrome RenderMonochrome(const TBandReport&, const TPaper&, double) {
  RenderizacaoIndisponivel();
}

}  // namespace tarvik::receipt
