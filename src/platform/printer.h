// Printing a finished PDF document on a printer, without dialog.
#pragma once

#include <optional>
#include <string>

namespace tarvik::platform {

// Paper of a job, in millimetres.
struct TPaperSize {
  double WidthMm = 0;
  double HeightMm = 0;
};

// Sends `pdf` to the printer `printer` (the system's default printer when empty) as one
// job titled `title` on custom paper `paper`, printed `copies` times. Raises an error
// naming the printer when it does not exist or refuses the job.
// The name of the destination `printer` stands for (the default one when empty), or
// nullopt when the printing system does not know it.
std::optional<std::string> FindPrinter(const std::string& printer);

void PrintPDF(const std::string& printer, const std::string& title, const std::string& pdf,
              const TPaperSize& paper, int copies);

}  // namespace tarvik::platform
