/*
 * Writes the inutNFe request that voids a range of NFC-e numbers, and signs it over infInut.
 * ConferirInutilizacao checks range, série, year, CNPJ and justification before any writing.
 * TInutNFeW then writes the fields in the layout's order, with the enveloped Signature after
 * infInut. Id() builds the zero-padded identifier that both the infInut attribute and the
 * signature's reference use.
 */
#include "nfe/inutilizacao.h"

#include "base/exceptions.h"
#include "nfe/assinatura.h"
#include "nfe/escritor_xml.h"
#include "nfe/justificativa.h"

namespace tarvik::nfe {
namespace {

constexpr int kModelo = 65;
constexpr int kMaiorNumero = 999999999;

// Pads on the left to `largura` but never truncates: a value with more digits is written whole.
void ComZeros(std::string& s, long long valor, size_t largura) {
  std::string d = std::to_string(valor);
  if (d.size() < largura) s.append(largura - d.size(), '0');
  s.append(d);
}

class TInutNFeW : private TEscritorXml {
 public:
  const std::string& Gerar(const TInutilizacao& i, const TSignature& assinatura) {
    s_.clear();
    AbreComAtributo("inutNFe", "xmlns", kNamespaceNFe);
    Atributo("versao", "4.00");
    s_.push_back('>');
    AbreComAtributo("infInut", "Id", i.Id());
    s_.push_back('>');
    Inteiro("tpAmb", i.tpAmb);
    Texto("xServ", "INUTILIZAR");
    Inteiro("cUF", i.cUF);
    // The year is always written with two digits. For example, 7 becomes "07".
    TEscritorXml::Digitos("ano", i.ano, 2);
    Texto("CNPJ", i.CNPJ);
    Inteiro("mod", kModelo);
    Inteiro("serie", i.serie);
    Inteiro("nNFIni", i.nNFIni);
    Inteiro("nNFFin", i.nNFFin);
    Texto("xJust", i.xJust);
    Fecha("infInut");
    Assinatura(assinatura);
    Fecha("inutNFe");
    return s_;
  }
};

// An empty string passes this test, but the length check of 14 that runs before it rejects one.
bool SoDigitos(const std::string& texto) {
  return texto.find_first_not_of("0123456789") == std::string::npos;
}

}  // namespace

// Fields are padded to 2, 2, 2, 3, 9 and 9 digits around the CNPJ. For example, cUF 35, ano 26,
// série 1 and range 10 to 20 give "ID3526" + CNPJ + "65001000000010000000020".
std::string TInutilizacao::Id() const {
  std::string id = "ID";
  ComZeros(id, cUF, 2);
  ComZeros(id, ano, 2);
  id += CNPJ;
  ComZeros(id, kModelo, 2);
  ComZeros(id, serie, 3);
  ComZeros(id, nNFIni, 9);
  ComZeros(id, nNFFin, 9);
  return id;
}

void ConferirInutilizacao(const TInutilizacao& i) {
  // Checks run in this order and the first failure is the one raised, so a bad range hides a bad
  // justification. tpAmb and cUF are not checked.
  if (i.nNFIni < 1 || i.nNFIni > i.nNFFin || i.nNFFin > kMaiorNumero)
    throw base::EPdvException("faixa de numeração inválida: " + std::to_string(i.nNFIni) + " a " +
                              std::to_string(i.nNFFin) + " (deve ser 1 <= início <= fim <= " +
                              std::to_string(kMaiorNumero) + ")");
  if (i.serie < 0 || i.serie > 999)
    throw base::EPdvException("série inválida: " + std::to_string(i.serie) + " (0 a 999)");
  if (i.ano < 0 || i.ano > 99)
    throw base::EPdvException("ano inválido: " + std::to_string(i.ano) + " (dois dígitos)");
  if (i.CNPJ.size() != 14 || !SoDigitos(i.CNPJ))
    throw base::EPdvException("CNPJ do emitente inválido: \"" + i.CNPJ + "\"");
  ConferirJustificativa(i.xJust, "da inutilização");
}

std::string EscreverInutNFe(const TInutilizacao& inutilizacao, const TSignature& assinatura) {
  ConferirInutilizacao(inutilizacao);
  return TInutNFeW().Gerar(inutilizacao, assinatura);
}

std::string AssinarInutNFe(const TInutilizacao& inutilizacao, const TCertificadoA1& certificado) {
  TSignature assinatura;
  // As with the event, the lambda sees `assinatura` by reference. Each write through
  // EscreverInutNFe re-runs the checks.
  return AssinarPorId(inutilizacao.Id(), assinatura, certificado,
                      [&] { return EscreverInutNFe(inutilizacao, assinatura); });
}

}  // namespace tarvik::nfe
