// QR codes (ISO/IEC 18004) as a square of modules.
#pragma once

#include <string>
#include <vector>

namespace tarvik::receipt {

class TQRCode {
 public:
  // Encodes `bytes` in byte mode at error correction level L, smallest version, with a
  // quiet zone of `quiet_zone` modules around the symbol.
  TQRCode(const std::string& bytes, int quiet_zone);

  int Size() const { return fSize; }  // modules per side, quiet zone included
  bool Dark(int row, int column) const { return fModules[std::size_t(row * fSize + column)]; }

 private:
  int fSize = 0;
  std::vector<bool> fModules;
};

}  // namespace tarvik::receipt
