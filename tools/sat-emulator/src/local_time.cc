/*
 * Converts with the platform's reentrant local-time call and formats with strftime; text over 31
 * characters comes back empty.
 */
#include "local_time.h"

namespace satemu {

std::string FormatLocalTime(time_t when, const char* format) {
  struct tm local {};
#if defined(_WIN32)
  localtime_s(&local, &when);
#else
  localtime_r(&when, &local);
#endif
  char text[32];
  size_t length = std::strftime(text, sizeof text, format, &local);
  return std::string(text, length);
}

}  // namespace satemu
