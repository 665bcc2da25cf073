/*
 * Resets TPdvSATConfig and switches its code page to and from the value EhUTF8 tests.
 */
#include "sat/config.h"

namespace tarvik::sat {

void TPdvSATConfig::Clear() {
  uint16_t pagina = PaginaDeCodigo;
  *this = TPdvSATConfig();
  PaginaDeCodigo = pagina;
}

void TPdvSATConfig::SetEhUTF8(bool value) {
  // Turning it off resets only that code page; any other, such as 1252, stays as it was.
  if (value)
    PaginaDeCodigo = 65001;
  else if (PaginaDeCodigo == 65001)
    PaginaDeCodigo = 0;
}

}  // namespace tarvik::sat
