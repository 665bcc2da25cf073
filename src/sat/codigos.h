// Portuguese texts for the three numeric codes of a SAT answer.
#pragma once

#include <string>

namespace tarvik::sat {

// The return code (codigoDeRetorno, "06000" read as 6000); empty for an unknown code.
std::string MensagemCodigoRetorno(int CodigoRetorno);

// The tax authority's status code (codigoSEFAZ / cStat).
std::string MotivocStat(int cStat);

// The four-digit sale-validation code (codigoDeErro).
std::string MotivoInvalidoVenda(int cod);

}  // namespace tarvik::sat
