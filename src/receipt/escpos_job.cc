/*
 * Builds the raw ESC/POS bytes for a thermal printer. It writes the two real-time status queries
 * and reads the printer's answer into a short error text. It also wraps a monochrome raster image
 * as a print job that prints the image and cuts the paper once per copy.
 */
#include "receipt/escpos_job.h"

#include <algorithm>
#include <cstdint>

namespace tarvik::receipt {
namespace {

constexpr char DLE = 0x10, EOT = 0x04, ESC = 0x1B, GS = 0x1D;

// A status byte has bit 0 and bit 7 clear and bits 1 and 4 set.
bool EhStatus(std::uint8_t byte) { return (byte & 0x93) == 0x12; }

// Sizes go out low byte first. For example, an image 640 pixels wide has 80 bytes per row, which
// is sent as 80, 0.
void Append16(std::string& bytes, int value) {
  bytes += char(value & 0xFF);
  bytes += char((value >> 8) & 0xFF);
}

}  // namespace

std::string ConsultaStatusEscPos() { return {DLE, EOT, 2, DLE, EOT, 4}; }

std::string ErroStatusEscPos(std::string_view resposta) {
  // The offline byte is read first, so an open cover is reported before an empty roll. A first
  // byte that fails the status mask is skipped.
  if (resposta.size() >= 1 && EhStatus(std::uint8_t(resposta[0]))) {
    const std::uint8_t offline = std::uint8_t(resposta[0]);
    if (offline & 0x04) return "tampa aberta";
    if (offline & 0x20) return "sem papel";
    if (offline & 0x40) return "em erro";
  }
  if (resposta.size() >= 2 && EhStatus(std::uint8_t(resposta[1]))) {
    // In the paper sensor byte, either of the bits in 0x60 means no paper. For example, 0x72
    // reports it, while 0x1E, paper near its end, reports nothing.
    if (std::uint8_t(resposta[1]) & 0x60) return "sem papel";
  }
  return {};
}

std::string TrabalhoEscPos(const TMonochrome& imagem, int copias) {
  const int largura = imagem.BytesPerRow();
  std::string bytes;
  // The reserve counts the image bytes, an 8-byte header for each band with one band to spare, and
  // the 8 bytes of initialisation and cut, all for each copy.
  bytes.reserve(std::size_t(std::max(1, copias)) *
                (imagem.Bits.size() + std::size_t(imagem.Height / kLinhasPorFaixa + 1) * 8 + 8));
  bytes += {ESC, '@'};
  // A count below one still prints once, since the image is always sent at least once.
  for (int copia = 0; copia < std::max(1, copias); ++copia) {
    for (int linha = 0; linha < imagem.Height; linha += kLinhasPorFaixa) {
      // The last band takes what is left. For example, 300 rows go as 128, 128 and 44.
      const int linhas = std::min(kLinhasPorFaixa, imagem.Height - linha);
      bytes += {GS, 'v', '0', 0};
      Append16(bytes, largura);
      Append16(bytes, linhas);
      // Rows lie one after another, BytesPerRow bytes each, so a band is one contiguous slice of
      // Bits.
      const auto inicio = imagem.Bits.begin() + std::ptrdiff_t(linha) * largura;
      bytes.append(inicio, inicio + std::ptrdiff_t(linhas) * largura);
    }
    bytes += {GS, 'V', 66, 0};
  }
  return bytes;
}

}  // namespace tarvik::receipt
