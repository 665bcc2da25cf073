// The device's clock: local date and time in the layout's digit forms.
#pragma once

#include <ctime>
#include <string>

namespace satemu {

// strftime of the local time, for example "%Y%m%d%H%M%S" -> "20241228083257".
std::string FormatLocalTime(time_t when, const char* format);

}  // namespace satemu
