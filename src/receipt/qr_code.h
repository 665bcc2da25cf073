// QR codes (ISO/IEC 18004) as a square of modules.
#pragma once

#include <string>
#include <vector>

namespace tarvik::receipt {

// Error correction levels: about 7% and 15% of the symbol recoverable.
enum class TQRCorrecao { qcL, qcM };

class TQRCode {
 public:
  // Encodes `bytes` in byte mode at error correction level `correcao`, smallest version,
  // with a quiet zone of `quiet_zone` modules around the symbol.
  TQRCode(const std::string& bytes, int quiet_zone, TQRCorrecao correcao = TQRCorrecao::qcL);

  int Size() const { return fSize; }  // modules per side, quiet zone included
  bool Dark(int row, int column) const { return fModules[std::size_t(row * fSize + column)]; }

 private:
  int fSize = 0;
  std::vector<bool> fModules;
};

}  // namespace tarvik::receipt
