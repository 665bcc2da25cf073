// Sending an ESC/POS job to a printer reached without a spooler.
#pragma once

#include <string_view>

#include "receipt/escpos_destino.h"

namespace tarvik::receipt {

// Opens `destino` (connection and each write limited to its Tempo), asks the printer's
// status and, unless it reports a fault, sends `trabalho`. A printer that does not
// answer the status query within half a second is sent the job all the same. Raises
// an error naming the printer for a fault, a failed connection or a stalled write.
void ImprimirEscPos(const TDestinoEscPos& destino, std::string_view trabalho);

}  // namespace tarvik::receipt
