// An ESC/POS byte stream read back as a thermal printer would print it, and the
// monochrome images it holds turned to and from PNG, for comparing a printout with
// the PNG output of the same receipt.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "receipt/report_output.h"

namespace tarvik::testutil {

struct EscPosPrintout {
  int status_queries = 0;   // DLE EOT n
  int initialisations = 0;  // ESC @
  // The raster printed before each cut, bands stacked; Width is 8 dots a byte.
  std::vector<receipt::TMonochrome> pieces;
};

// Reads the commands that the receipt printer uses (DLE EOT, ESC @, GS v 0, GS V);
// raises std::runtime_error for any other byte, a truncated command, bands of
// different widths in one piece, or raster left without a cut.
EscPosPrintout DecodeEscPos(const std::string& bytes);

// A PNG image made black and white as the printer sees it (darker than mid-grey is
// black), its width padded with white to whole bytes.
receipt::TMonochrome MonochromeFromPng(const std::string& png);

// The image as a PNG file, for zbarimg.
void WriteMonochromePng(const receipt::TMonochrome& image, const std::filesystem::path& file);

// Number of dots that differ; images of different sizes differ in every dot of the
// larger one.
long DifferingDots(const receipt::TMonochrome& a, const receipt::TMonochrome& b);

}  // namespace tarvik::testutil
