/*
 * Builds and checks the 44-digit access key: ChaveSemDigito assembles 43 digits from an infNFe's
 * fields and DigitoVerificador computes the 44th, which Autorizar compares with cDV and the Id.
 */
#include "chave.h"

#include <cctype>

#include "xml.h"

namespace autorizador {
namespace {

// Left-pads a digit-only field to its width, e.g. série "1" to "001"; empty, non-digit or too-long
// input gives "".
std::string Zeros(const std::string& valor, size_t tamanho) {
  if (valor.empty() || valor.size() > tamanho) return "";
  for (unsigned char c : valor)
    if (!std::isdigit(c)) return "";
  return std::string(tamanho - valor.size(), '0') + valor;
}

}  // namespace

int DigitoVerificador(const std::string& digitos) {
  if (digitos.size() != 43) return -1;
  int soma = 0, peso = 2;
  for (size_t i = digitos.size(); i-- > 0;) {
    if (!std::isdigit(static_cast<unsigned char>(digitos[i]))) return -1;
    soma += (digitos[i] - '0') * peso;
    peso = peso == 9 ? 2 : peso + 1;
  }
  // A remainder of 0 or 1 gives digit 0: a sum of 100 leaves 1 and gives 0, and a sum of 103
  // leaves 4 and gives 7.
  int resto = soma % 11;
  return resto < 2 ? 0 : 11 - resto;
}

std::string ChaveSemDigito(const xmlNode* infNFe) {
  const xmlNode* ide = Filho(infNFe, "ide");
  std::string dhEmi = Campo(ide, "dhEmi");
  if (dhEmi.size() < 7) return "";
  std::string partes[] = {
      Zeros(Campo(ide, "cUF"), 2),           Zeros(dhEmi.substr(2, 2) + dhEmi.substr(5, 2), 4),
      Zeros(Campo(infNFe, "emit/CNPJ"), 14), Zeros(Campo(ide, "mod"), 2),
      Zeros(Campo(ide, "serie"), 3),         Zeros(Campo(ide, "nNF"), 9),
      Zeros(Campo(ide, "tpEmis"), 1),        Zeros(Campo(ide, "cNF"), 8)};
  std::string chave;
  for (const std::string& parte : partes) {
    if (parte.empty()) return "";
    chave += parte;
  }
  return chave;
}

}  // namespace autorizador
