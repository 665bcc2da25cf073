/*
 * Sends one ESC/POS job to a printer reached either over the network or through a local device.
 * The connection is opened first, then the printer's status is queried and checked. The job is
 * written only when that check yields no error text.
 */
#include "receipt/escpos_printer.h"

#include "base/exceptions.h"
#include "platform/raw_printer.h"
#include "receipt/escpos_job.h"

namespace tarvik::receipt {
namespace {

constexpr std::chrono::milliseconds kEsperaStatus(500);

}  // namespace

void ImprimirEscPos(const TDestinoEscPos& destino, std::string_view trabalho) {
  // Tempo is in whole seconds, so a Tempo of 5 gives a 5000 ms limit for the connection and for
  // each write.
  const std::chrono::milliseconds tempo = std::chrono::seconds(destino.Tempo);
  // An empty Dispositivo selects the network route through Host and Porta; any other value opens
  // that device instead.
  const std::unique_ptr<platform::TRawPrinterPort> porta =
      destino.Dispositivo.empty() ? platform::ConnectPrinter(destino.Host, destino.Porta, tempo)
                                  : platform::OpenPrinterDevice(destino.Dispositivo, tempo);
  porta->Write(ConsultaStatusEscPos());
  // Reads at most two status bytes and waits no longer than kEsperaStatus for them. An empty error
  // text means the printer reported no fault.
  const std::string erro = ErroStatusEscPos(porta->Read(2, kEsperaStatus));
  if (!erro.empty())
    throw base::EPdvException("Erro de impressão em \"" + destino.Nome() + "\": impressora " +
                              erro);
  // The job goes out on the same port only after the status check has passed.
  porta->Write(trabalho);
}

}  // namespace tarvik::receipt
