/*
 * Encodes bytes with libqrencode and copies the symbol into a square grid of dark and light
 * modules, with a light quiet zone added on every side.
 */
#include "receipt/qr_code.h"

#include <qrencode.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "base/exceptions.h"

namespace tarvik::receipt {
namespace {

struct QRcodeDeleter {
  void operator()(QRcode* code) const { QRcode_free(code); }
};

}  // namespace

TQRCode::TQRCode(const std::string& bytes, int quiet_zone, TQRCorrecao correcao) {
  std::unique_ptr<QRcode, QRcodeDeleter> code(
      QRcode_encodeData(int(bytes.size()), reinterpret_cast<const unsigned char*>(bytes.data()), 0,
                        correcao == TQRCorrecao::qcM ? QR_ECLEVEL_M : QR_ECLEVEL_L));
  if (!code)
    throw base::EPdvException(std::string("Falha ao gerar QR Code: ") + std::strerror(errno));
  const int width = code->width;
  // A 21-module symbol with a quiet zone of 4 gives a side of 21 + 2 × 4 = 29 modules.
  fSize = width + 2 * quiet_zone;
  fModules.assign(std::size_t(fSize) * std::size_t(fSize), false);
  for (int row = 0; row < width; ++row)
    for (int column = 0; column < width; ++column)
      fModules[std::size_t((row + quiet_zone) * fSize + column + quiet_zone)] =
          code->data[row * width + column] & 1;
}

}  // namespace tarvik::receipt
