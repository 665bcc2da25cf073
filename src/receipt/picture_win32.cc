// Without libjpeg on Windows yet: the logo stays empty (reading the settings must not
// fail on it); drawing fails anyway (see band_report_win32.cc).
#include "receipt/picture.h"

namespace tarvik::receipt {

void TPicture::LoadFromJpeg(const std::string&) { Clear(); }
void TPicture::LoadFromFile(const std::string&) { Clear(); }
void TPicture::Clear() {
  fWidth = fHeight = 0;
  fPixels.clear();
}

}  // namespace tarvik::receipt
