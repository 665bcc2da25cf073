// The authorized document to keep: nfeProc (versao 4.00) = the NFe as it was sent followed
// by the protNFe as it was received, neither rewritten.
#pragma once

#include <string>

namespace tarvik::nfe {

// `nfe`: the NFe element's text (an XML declaration before it is dropped); `protNFe`: the
// protNFe element's text. Throws base::EPdvException when `nfe` does not start with <NFe.
std::string ComporNfeProc(const std::string& nfe, const std::string& protNFe);

// The NFe element's text of a file: without XML declaration and surrounding whitespace.
std::string TextoDaNFe(const std::string& arquivo);

}  // namespace tarvik::nfe
