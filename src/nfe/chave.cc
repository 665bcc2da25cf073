/*
 * Builds the 44-digit NFC-e access key from the note's ide fields and the issuer's CNPJ, and draws
 * the cNF the key carries. ChaveSemDigito joins the fixed-width fields, DigitoChave computes the
 * module-11 digit over them, and PreencherChave appends it and writes cDV and infNFe.Id back into
 * the note, so cNF must already be set when it runs.
 */
#include "nfe/chave.h"

#include <random>

#include "base/date_time.h"

namespace tarvik::nfe {
namespace {

// Appends the absolute value left-padded with zeros to `largura`, e.g. nNF 123 at width 9 gives
// "000000123".
void digitos(std::string& s, long long valor, int largura) {
  std::string d = std::to_string(valor < 0 ? -valor : valor);
  if (d.size() < static_cast<size_t>(largura))
    s.append(static_cast<size_t>(largura) - d.size(), '0');
  s.append(d);
}

}  // namespace

int DigitoChave(std::string_view chave43) {
  int soma = 0, peso = 2;
  for (size_t i = chave43.size(); i-- > 0;) {
    soma += (static_cast<unsigned char>(chave43[i]) - '0') * peso;
    peso = peso == 9 ? 2 : peso + 1;
  }
  int resto = soma % 11;
  return resto < 2 ? 0 : 11 - resto;
}

std::string ChaveSemDigito(const TNFe& nfe) {
  const Tide& ide = nfe.ide;
  base::DateParts d = base::DecodeDate(ide.dhEmi.valor);
  std::string s;
  s.reserve(44);
  digitos(s, ide.cUF, 2);
  digitos(s, d.year % 100, 2);
  digitos(s, d.month, 2);
  // The CNPJ is left-padded with zeros to its 14 places, which brings the total to
  // 2+2+2+14+2+3+9+1+8 = 43 characters.
  if (nfe.emit.CNPJ.size() < 14) s.append(14 - nfe.emit.CNPJ.size(), '0');
  s.append(nfe.emit.CNPJ);
  digitos(s, ide.mod, 2);
  digitos(s, ide.serie, 3);
  digitos(s, ide.nNF, 9);
  digitos(s, ide.tpEmis, 1);
  digitos(s, ide.cNF, 8);
  return s;
}

std::string PreencherChave(TNFe& nfe) {
  std::string chave = ChaveSemDigito(nfe);
  // The digit is always 0..9 (11 - resto with resto of at least 2), so one character holds it.
  nfe.ide.cDV = DigitoChave(chave);
  chave.push_back(static_cast<char>('0' + nfe.ide.cDV));
  nfe.infNFe.Id = "NFe" + chave;
  return chave;
}

int SortearCNF(int nNF, const std::function<uint32_t()>& sorteio) {
  std::random_device fonte;
  for (;;) {
    uint32_t n = sorteio ? sorteio() : fonte();
    // Keeps the last eight digits; a draw equal to nNF is thrown away and drawn again.
    int cNF = static_cast<int>(n % 100000000u);
    if (cNF != nNF) return cNF;
  }
}

}  // namespace tarvik::nfe
