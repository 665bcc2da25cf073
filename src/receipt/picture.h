// A decoded picture (the receipt's logo): 8-bit RGB pixels, row after row.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tarvik::receipt {

class TPicture {
 public:
  bool Empty() const { return fPixels.empty(); }
  int Width() const { return fWidth; }
  int Height() const { return fHeight; }
  const std::vector<std::uint8_t>& Pixels() const { return fPixels; }  // RGB, no padding

  // Decodes a JPEG image; anything else raises an error and leaves the picture as it was.
  void LoadFromJpeg(const std::string& bytes);
  void LoadFromFile(const std::string& path);
  void Clear();

 private:
  int fWidth = 0;
  int fHeight = 0;
  std::vector<std::uint8_t> fPixels;
};

}  // namespace tarvik::receipt
