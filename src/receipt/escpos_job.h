// The ESC/POS bytes of a receipt: a status query, and the job that prints a raster
// image and cuts the paper.
#pragma once

#include <string>
#include <string_view>

#include "receipt/report_output.h"

namespace tarvik::receipt {

// Rows per raster command; small enough for the input buffers of cheap printers.
inline constexpr int kLinhasPorFaixa = 128;

// The real-time status queries DLE EOT 2 (offline cause) and DLE EOT 4 (paper roll
// sensor); a printer that answers sends one byte for each, in that order.
std::string ConsultaStatusEscPos();

// What the answer to ConsultaStatusEscPos says is wrong ("sem papel", "tampa aberta",
// "em erro"); empty when nothing is, and for bytes that are no status answer.
std::string ErroStatusEscPos(std::string_view resposta);

// The job: initialise (ESC @), then per copy the image in raster bands (GS v 0) of at
// most kLinhasPorFaixa rows, feed to the cutter and cut (GS V 66 0).
std::string TrabalhoEscPos(const TMonochrome& imagem, int copias);

}  // namespace tarvik::receipt
