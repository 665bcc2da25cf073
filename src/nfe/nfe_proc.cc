/*
 * Builds the documents kept after a request: the text that was sent and the authority's answer,
 * concatenated unchanged inside a root element that carries the NFe namespace and a fixed versao
 * (4.00 for nfeProc and ProcInutNFe, 1.00 for procEventoNFe). The three public composers differ
 * only in the names they pass to Compor, which checks both parts and raises base::EPdvException
 * when either does not open with its expected element.
 */
#include "nfe/nfe_proc.h"

#include "base/exceptions.h"

namespace tarvik::nfe {
namespace {

// True when texto begins with '<' plus the name and then a space or '>': "<NFe>" and "<NFe
// xmlns=...>" match, while "<NFeX>" does not, nor does a text no longer than "<NFe".
bool Comeca(const std::string& texto, const std::string& elemento) {
  const std::string abre = "<" + elemento;
  return texto.compare(0, abre.size(), abre) == 0 && texto.size() > abre.size() &&
         (texto[abre.size()] == ' ' || texto[abre.size()] == '>');
}

// <raiz xmlns versao>enviado recebido</raiz>, each checked to be the element named.
std::string Compor(const char* raiz, const char* versao, const char* nome_enviado,
                   const std::string& enviado, const char* nome_recebido,
                   const std::string& recebido) {
  // Only the sent part is cleaned of byte order mark, declaration and outer whitespace; the answer
  // is checked as given, so one that starts with a declaration or whitespace is refused.
  const std::string texto = TextoDaNFe(enviado);
  if (!Comeca(texto, nome_enviado) || !Comeca(recebido, nome_recebido))
    throw base::EPdvException(std::string(raiz) + ": " + nome_enviado + " ou " + nome_recebido +
                              " ausente");
  return std::string("<") + raiz + " xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"" +
         versao + "\">" + texto + recebido + "</" + raiz + ">";
}

}  // namespace

std::string TextoDaNFe(const std::string& arquivo) {
  size_t inicio = 0;
  if (arquivo.compare(0, 3, "\xEF\xBB\xBF") == 0) inicio = 3;
  inicio = arquivo.find_first_not_of(" \t\r\n", inicio);
  if (inicio != std::string::npos && arquivo.compare(inicio, 5, "<?xml") == 0) {
    size_t fim = arquivo.find("?>", inicio);
    // With no closing "?>" the start becomes npos and the result is empty.
    inicio = fim == std::string::npos ? fim : arquivo.find_first_not_of(" \t\r\n", fim + 2);
  }
  if (inicio == std::string::npos) return "";
  size_t fim = arquivo.find_last_not_of(" \t\r\n");
  // inicio sits on a non-whitespace byte, so fim is never before it and the length cannot go
  // negative.
  return arquivo.substr(inicio, fim + 1 - inicio);
}

std::string ComporNfeProc(const std::string& nfe, const std::string& protNFe) {
  return Compor("nfeProc", "4.00", "NFe", nfe, "protNFe", protNFe);
}

std::string ComporProcEventoNFe(const std::string& evento, const std::string& retEvento) {
  return Compor("procEventoNFe", "1.00", "evento", evento, "retEvento", retEvento);
}

std::string ComporProcInutNFe(const std::string& inutNFe, const std::string& retInutNFe) {
  // The official schema (procInutNFe_v4.00.xsd) names the root with a capital P.
  return Compor("ProcInutNFe", "4.00", "inutNFe", inutNFe, "retInutNFe", retInutNFe);
}

}  // namespace tarvik::nfe
