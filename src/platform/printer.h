// Printing a finished PDF document on a printer, without dialog.
#pragma once

#include <string>

namespace tarvik::platform {

// Sends `pdf` to the printer `printer` (the system's default printer when empty) as one
// job titled `title`, printed `copies` times. Raises an error naming the printer when
// it does not exist or refuses the job.
void PrintPDF(const std::string& printer, const std::string& title, const std::string& pdf,
              int copies);

}  // namespace tarvik::platform
