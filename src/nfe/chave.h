// The NFC-e access key: 44 digits (cUF, AAMM of dhEmi, CNPJ, mod, série, nNF, tpEmis,
// cNF, cDV) and the code cNF it carries.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "nfe/nfe.h"

namespace tarvik::nfe {

// The check digit of the first 43 characters: module 11, weights 2..9 from the right;
// remainder 0 or 1 gives 0. A letter (alphanumeric CNPJ) weighs its code minus 48.
int DigitoChave(std::string_view chave43);

// The 43 characters before the check digit, from ide and emit/CNPJ.
std::string ChaveSemDigito(const TNFe& nfe);

// Sets ide.cDV and infNFe.Id ("NFe" + key) from ide and emit/CNPJ; the key.
std::string PreencherChave(TNFe& nfe);

// A random 8-digit cNF different from nNF (the authority refuses cNF = nNF). `sorteio`
// gives random 32-bit numbers; by default the system's random source.
int SortearCNF(int nNF, const std::function<uint32_t()>& sorteio = {});

}  // namespace tarvik::nfe
