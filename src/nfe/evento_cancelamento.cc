/*
 * Writes the cancellation event (type 110111) of an NFC-e as an evento element and wraps a signed
 * one in an envEvento lot. The justification is checked first. TEventoW then writes infEvento
 * followed by the enveloped Signature. AssinarEventoCancelamento passes a writing callback to
 * AssinarPorId, keyed by the same Id that is written into infEvento.
 */
#include "nfe/evento_cancelamento.h"

#include "nfe/assinatura.h"
#include "nfe/escritor_xml.h"
#include "nfe/justificativa.h"

namespace tarvik::nfe {
namespace {

constexpr const char* kTipoCancelamento = "110111";

// Private inheritance exposes only Gerar. Gerar clears `s_` first, so each call starts from an
// empty buffer.
class TEventoW : private TEscritorXml {
 public:
  const std::string& Gerar(const TEventoCancelamento& e, const TSignature& assinatura) {
    s_.clear();
    AbreComAtributo("evento", "xmlns", kNamespaceNFe);
    Atributo("versao", "1.00");
    // Closes the evento start tag that AbreComAtributo left open after its second attribute.
    s_.push_back('>');
    AbreComAtributo("infEvento", "Id", e.Id());
    s_.push_back('>');
    Inteiro("cOrgao", e.cOrgao);
    Inteiro("tpAmb", e.tpAmb);
    Texto("CNPJ", e.CNPJ);
    Texto("chNFe", e.chNFe);
    DataHora("dhEvento", e.dhEvento);
    Texto("tpEvento", kTipoCancelamento);
    Inteiro("nSeqEvento", e.nSeqEvento);
    Texto("verEvento", "1.00");
    AbreComAtributo("detEvento", "versao", "1.00");
    s_.push_back('>');
    Texto("descEvento", "Cancelamento");
    Texto("nProt", e.nProt);
    Texto("xJust", e.xJust);
    Fecha("detEvento");
    Fecha("infEvento");
    // The Signature goes after infEvento closes but inside evento. Its Reference URI is what ties
    // it to infEvento's Id.
    Assinatura(assinatura);
    Fecha("evento");
    return s_;
  }
};

}  // namespace

std::string TEventoCancelamento::Id() const {
  std::string id = std::string("ID") + kTipoCancelamento + chNFe;
  // The sequence number is padded to two digits. For example, 1 gives "01" and 12 gives "12".
  // Negative values and values of 100 or more are appended unpadded.
  if (nSeqEvento >= 0 && nSeqEvento < 10) id.push_back('0');
  return id + std::to_string(nSeqEvento);
}

std::string EscreverEventoCancelamento(const TEventoCancelamento& evento,
                                       const TSignature& assinatura) {
  // The check runs before anything is written, so an out-of-bounds xJust produces no XML.
  ConferirJustificativa(evento.xJust, "do cancelamento");
  // Gerar returns a reference into the temporary writer, and it is copied into the returned string
  // before that temporary is destroyed.
  return TEventoW().Gerar(evento, assinatura);
}

std::string AssinarEventoCancelamento(const TEventoCancelamento& evento,
                                      const TCertificadoA1& certificado) {
  TSignature assinatura;
  // The lambda captures `assinatura` by reference, so each call writes with whatever AssinarPorId
  // has put into it by then.
  return AssinarPorId(evento.Id(), assinatura, certificado,
                      [&] { return EscreverEventoCancelamento(evento, assinatura); });
}

std::string GerarEnvEvento(const std::string& evento_assinado, long long idLote) {
  // The signed evento is inserted byte for byte, with no re-escaping, so its signature keeps
  // verifying inside the lot.
  return std::string("<envEvento xmlns=\"") + kNamespaceNFe + "\" versao=\"1.00\"><idLote>" +
         std::to_string(idLote) + "</idLote>" + evento_assinado + "</envEvento>";
}

}  // namespace tarvik::nfe
