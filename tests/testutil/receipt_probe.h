// Looking at a rendered receipt from outside: its text through pdftotext and its
// symbols through zbarimg, as a person with a scanner would.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "testutil/paths.h"

namespace tarvik::testutil {

// Runs of blanks and line breaks made one space, so that wrapped texts compare whole.
std::string CollapseBlanks(const std::string& text);

// The text of a PDF file (pdftotext -layout), blanks collapsed.
std::string PdfText(const std::filesystem::path& pdf);

// The first page of a PDF as a PNG of `dpi` dots per inch, written beside it.
std::filesystem::path PdfToPng(const std::filesystem::path& pdf, int dpi);

// The symbols zbarimg finds in an image, as "QR-Code:..." and "CODE-128:..." lines.
std::set<std::string> DecodeSymbols(const std::filesystem::path& image);

// The symbols of the PDF that the CUPS test printer made of the receipt of coupon
// `key` (its job is titled "CFe-" and the key in groups joined by "_"), once one
// decodes; empty when none arrives within a minute. The printer's PDF holds the
// receipt as drawings (Ghostscript outlines the text): its symbols say which it is.
std::set<std::string> WaitForPrintedSymbols(const std::string& key);
// The same for a job titled `title` (a PDF whose name starts with it).
std::set<std::string> WaitForPrintedTitle(const std::string& title);

// The first of `texts` that `haystack` lacks in this order after the previous one; empty
// when all are there in order.
std::string FirstMissingInOrder(const std::string& haystack, const std::vector<std::string>& texts);

}  // namespace tarvik::testutil

// Skips (or fails under CI) without the CUPS test server (tests/scripts/cups-server.sh).
#define TARVIK_REQUIRE_CUPS()                                                      \
  TARVIK_REQUIRE(std::getenv("TARVIK_CUPS_PDF_DIR") && std::getenv("CUPS_SERVER"), \
                 "CUPS test server (tests/scripts/cups-server.sh)")
