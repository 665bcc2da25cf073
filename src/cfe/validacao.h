// Value checks of the CF-e writer: state codes and abbreviations, municipality codes.
#pragma once

#include <string_view>

namespace tarvik::cfe {

// One of the 27 two-digit state codes, or 90 or 91.
bool ValidarCodigoUF(int codigo);
// One of the 27 state abbreviations or "EX" (upper case, exact).
bool ValidarUF(std::string_view uf);
// A seven-digit IBGE municipality code: state code, not "0000", check digit; 9999999
// and nine known exceptions are valid.
bool ValidarMunicipio(int codigo);

}  // namespace tarvik::cfe
