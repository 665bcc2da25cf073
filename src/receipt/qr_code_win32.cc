// Without qrencode on Windows yet (see band_report_win32.cc).
#include "receipt/qr_code.h"
#include "receipt/renderizacao_indisponivel.h"

namespace tarvik::receipt {

TQRCode::TQRCode(const std::string&, int, TQRCorrecao) { RenderizacaoIndisponivel(); }

}  // namespace tarvik::receipt
