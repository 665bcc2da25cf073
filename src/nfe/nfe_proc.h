// The documents to keep: what was sent followed by what the authority answered, neither
// rewritten. nfeProc (4.00) = NFe + protNFe; procEventoNFe (1.00) = evento + retEvento;
// ProcInutNFe (4.00; so named by its official schema) = inutNFe + retInutNFe.
#pragma once

#include <string>

namespace tarvik::nfe {

// `nfe`: the NFe element's text (an XML declaration before it is dropped); `protNFe`: the
// protNFe element's text. Throws base::EPdvException when `nfe` does not start with <NFe.
std::string ComporNfeProc(const std::string& nfe, const std::string& protNFe);

// The same for a signed evento and its retEvento, and a signed inutNFe and its retInutNFe.
std::string ComporProcEventoNFe(const std::string& evento, const std::string& retEvento);
std::string ComporProcInutNFe(const std::string& inutNFe, const std::string& retInutNFe);

// The NFe element's text of a file: without XML declaration and surrounding whitespace.
std::string TextoDaNFe(const std::string& arquivo);

}  // namespace tarvik::nfe
