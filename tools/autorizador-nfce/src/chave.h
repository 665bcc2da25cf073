// The access key: check digit (module 11, weights 2..9 from the right) and the key
// rebuilt from a note's fields.
#pragma once

#include <libxml/tree.h>

#include <string>

namespace autorizador {

// The check digit of 43 digits; -1 when the text is not 43 digits.
int DigitoVerificador(const std::string& digitos);
// cUF, AAMM of dhEmi, CNPJ, mod, série, nNF, tpEmis and cNF of an infNFe: 43 digits, or ""
// when a field does not fit.
std::string ChaveSemDigito(const xmlNode* infNFe);

}  // namespace autorizador
