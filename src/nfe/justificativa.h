// The xJust of the events and of the number voiding: 15 to 255 characters as written
// (trimmed, inner runs of blanks as one).
#pragma once

#include <string_view>

namespace tarvik::nfe {

inline constexpr size_t kJustificativaMinima = 15;
inline constexpr size_t kJustificativaMaxima = 255;

// Raises base::EPdvException, naming the document (`documento`), when `xJust` is shorter
// or longer than the layout allows.
void ConferirJustificativa(std::string_view xJust, const char* documento);

}  // namespace tarvik::nfe
