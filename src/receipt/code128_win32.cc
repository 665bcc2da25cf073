// Without zint on Windows yet (see band_report_win32.cc).
#include "receipt/code128.h"
#include "receipt/renderizacao_indisponivel.h"

namespace tarvik::receipt {

std::vector<bool> Code128(const std::string&) { RenderizacaoIndisponivel(); }

}  // namespace tarvik::receipt
