/*
 * Tests the ESC/POS destination reader: the prefix test that sets these printers apart from CUPS
 * queues, the fields and display name read from accepted texts, and the refusal message for
 * rejected ones.
 */
#include "receipt/escpos_destino.h"

#include <gtest/gtest.h>

#include "base/exceptions.h"

namespace tarvik::receipt {
namespace {

TEST(EscPosDestinoTest, PrefixSetsEscPosApartFromCups) {
  EXPECT_TRUE(EhDestinoEscPos("escpos:/dev/usb/lp0"));
  EXPECT_TRUE(EhDestinoEscPos(" ESCPOS:tcp://10.0.0.5:9100"));
  EXPECT_FALSE(EhDestinoEscPos(""));
  EXPECT_FALSE(EhDestinoEscPos("Bobina"));
  EXPECT_FALSE(EhDestinoEscPos("EPSON_TM-T20"));
  // A bare path is no ESC/POS setting here, though LerDestinoEscPos accepts it.
  EXPECT_FALSE(EhDestinoEscPos("/dev/usb/lp0"));  // only the tool takes the bare form
}

TEST(EscPosDestinoTest, ReadsDevicesAndAddresses) {
  struct Case {
    const char* texto;
    const char* dispositivo;
    const char* host;
    int porta, dpi, tempo;
    const char* nome;
  };
  const Case cases[] = {
      {"escpos:/dev/usb/lp0", "/dev/usb/lp0", "", 0, 203, 10, "/dev/usb/lp0"},
      {"escpos:/tmp/impressão térmica/lp0", "/tmp/impressão térmica/lp0", "", 0, 203, 10,
       "/tmp/impressão térmica/lp0"},
      {"escpos:tcp://192.168.0.50:9100", "", "192.168.0.50", 9100, 203, 10, "192.168.0.50:9100"},
      {"EscPos:TCP://caixa-3.loja:9100?dpi=180&tempo=3", "", "caixa-3.loja", 9100, 180, 3,
       "caixa-3.loja:9100"},
      {"escpos:tcp://[::1]:9101", "", "::1", 9101, 203, 10, "[::1]:9101"},
      {"escpos:127.0.0.1:9100", "", "127.0.0.1", 9100, 203, 10, "127.0.0.1:9100"},
      // The tool's bare forms.
      {"127.0.0.1:9100", "", "127.0.0.1", 9100, 203, 10, "127.0.0.1:9100"},
      {"./lp0?tempo=1", "./lp0", "", 0, 203, 1, "./lp0"},
      {"tcp://localhost:1", "", "localhost", 1, 203, 10, "localhost:1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.texto);
    const TDestinoEscPos destino = LerDestinoEscPos(c.texto);
    EXPECT_EQ(destino.Dispositivo, c.dispositivo);
    EXPECT_EQ(destino.Host, c.host);
    EXPECT_EQ(destino.Porta, c.porta);
    EXPECT_EQ(destino.Dpi, c.dpi);
    EXPECT_EQ(destino.Tempo, c.tempo);
    EXPECT_EQ(destino.Nome(), c.nome);
  }
}

TEST(EscPosDestinoTest, RefusesWhatIsNeitherDeviceNorAddress) {
  // Each case breaks one rule: no address, no port, an empty host, a port of 0 or 65536 or with
  // letters, an unbracketed IPv6 host, a dpi of 0, a fractional dpi, an empty tempo, an unknown
  // setting, a dpi below 100 on a device file, and an unclosed bracket.
  const char* cases[] = {
      "escpos:",
      "escpos:impressora",
      "impressora",
      "escpos:tcp://host",
      "escpos:tcp://:9100",
      "escpos:tcp://host:0",
      "host:65536",
      "host:91a",
      "escpos:tcp://::1:9100",
      "host:9100?dpi=0",
      "host:9100?dpi=203.5",
      "host:9100?tempo=",
      "host:9100?cor=1",
      "escpos:/dev/lp0?dpi=90",
      "escpos:[::1:9100",
  };
  for (const char* texto : cases) {
    SCOPED_TRACE(texto);
    try {
      LerDestinoEscPos(texto);
      ADD_FAILURE() << "accepted";
    } catch (const base::EPdvException& error) {
      // Only the start of the message is checked: the fixed text followed by the quoted input
      // exactly as given.
      EXPECT_TRUE(std::string(error.what())
                      .starts_with("Destino ESC/POS inválido: \"" + std::string(texto) + "\""))
          << error.what();
    }
  }
}

}  // namespace
}  // namespace tarvik::receipt
