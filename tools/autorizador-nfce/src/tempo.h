// The authority's clock: Brazilian local time (-03:00) as the layout writes it, and the
// layout's date-times read back.
#pragma once

#include <ctime>
#include <optional>
#include <string>

namespace autorizador {

// "AAAA-MM-DDThh:mm:ss-03:00"
std::string HoraLocal(time_t instante);
// Seconds since the epoch of "AAAA-MM-DDThh:mm:ss±hh:mm"; nullopt when not that form.
std::optional<time_t> LerDataHora(const std::string& texto);

}  // namespace autorizador
