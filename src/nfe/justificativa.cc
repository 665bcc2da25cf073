/*
 * Enforces the 15 to 255 character bound on the xJust of the cancellation event and of the number
 * voiding. Length is counted by CaracteresEscritos, the way the writer will output the text, not
 * in bytes.
 */
#include "nfe/justificativa.h"

#include <string>

#include "base/exceptions.h"
#include "nfe/escritor_xml.h"

namespace tarvik::nfe {

void ConferirJustificativa(std::string_view xJust, const char* documento) {
  // Counting written characters means 15 "ç" (30 bytes) pass, while "   Cliente desist   " counts
  // 14 and fails.
  const size_t n = CaracteresEscritos(xJust);
  if (n >= kJustificativaMinima && n <= kJustificativaMaxima) return;
  // The message names the document and includes the bounds and the actual count, so callers and
  // tests can match on it.
  throw base::EPdvException(std::string("a justificativa ") + documento + " deve ter de " +
                            std::to_string(kJustificativaMinima) + " a " +
                            std::to_string(kJustificativaMaxima) + " caracteres (tem " +
                            std::to_string(n) + ")");
}

}  // namespace tarvik::nfe
