// The layout's date-time with offset ("2026-12-16T10:00:00-03:00").
#pragma once

#include <string>
#include <string_view>

#include "nfe/nfe.h"

namespace tarvik::nfe {

// Appends "AAAA-MM-DDThh:mm:ss±hh:mm" (seconds truncated) to `saida`.
void EscreverDataHora(std::string& saida, const TDataHora& valor);
std::string FormatarDataHora(const TDataHora& valor);

// Reads that form; "Z" is offset 0 and a missing offset keeps -03:00. Empty text gives
// an empty value; a malformed or impossible one raises base::EConvertError.
TDataHora LerDataHora(std::string_view texto);

}  // namespace tarvik::nfe
