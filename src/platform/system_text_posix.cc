/*
 * Sets LC_CTYPE to C.UTF-8, else to the environment's locale.
 */
#include <clocale>

#include "platform/system_text.h"

namespace tarvik::platform {

void UsarUtf8ComoTextoDoSistema() {
  if (!std::setlocale(LC_CTYPE, "C.UTF-8")) std::setlocale(LC_CTYPE, "");
}

}  // namespace tarvik::platform
