#include "nfe/nfe_proc.h"

#include "base/exceptions.h"

namespace tarvik::nfe {

std::string TextoDaNFe(const std::string& arquivo) {
  size_t inicio = 0;
  if (arquivo.compare(0, 3, "\xEF\xBB\xBF") == 0) inicio = 3;
  inicio = arquivo.find_first_not_of(" \t\r\n", inicio);
  if (inicio != std::string::npos && arquivo.compare(inicio, 5, "<?xml") == 0) {
    size_t fim = arquivo.find("?>", inicio);
    inicio = fim == std::string::npos ? fim : arquivo.find_first_not_of(" \t\r\n", fim + 2);
  }
  if (inicio == std::string::npos) return "";
  size_t fim = arquivo.find_last_not_of(" \t\r\n");
  return arquivo.substr(inicio, fim + 1 - inicio);
}

std::string ComporNfeProc(const std::string& nfe, const std::string& protNFe) {
  std::string texto = TextoDaNFe(nfe);
  if (texto.compare(0, 4, "<NFe") != 0 || protNFe.compare(0, 8, "<protNFe") != 0)
    throw base::EPdvException("nfeProc: NFe ou protNFe ausente");
  return "<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">" + texto +
         protNFe + "</nfeProc>";
}

}  // namespace tarvik::nfe
