// Where an ESC/POS printer is. In the printer setting the prefix "escpos:" sets it
// apart from a CUPS destination (a CUPS queue of such a name cannot be used):
//   escpos:/dev/usb/lp0               a device file (USB printer class, serial port)
//   escpos:tcp://192.168.0.50:9100    a raw TCP port; "escpos:192.168.0.50:9100" too
// Settings may follow a "?", joined by "&": dpi=N, the printer's resolution (203 when
// absent), and tempo=N, the seconds allowed for the connection and for each write
// before the print fails (10 when absent).
#pragma once

#include <string>
#include <string_view>

namespace tarvik::receipt {

struct TDestinoEscPos {
  std::string Dispositivo;  // device file; empty for a TCP printer
  std::string Host;
  int Porta = 0;
  int Dpi = 203;
  int Tempo = 10;  // seconds

  // The device file, or host ":" port; for messages.
  std::string Nome() const;
};

// True when the printer setting names an ESC/POS printer ("escpos:" in any case).
bool EhDestinoEscPos(std::string_view impressora);

// Reads a destination, with or without the "escpos:" prefix: a path holding "/" is a
// device file, anything else "host:port" (an IPv6 host in brackets). Raises
// EPdvException "Destino ESC/POS inválido: ..." for anything else.
TDestinoEscPos LerDestinoEscPos(std::string_view destino);

}  // namespace tarvik::receipt
