// SOAP 1.2 as the authority's web services (layout 4.00) speak it: the message goes in
// nfeDadosMsg, the answer comes in nfeResultMsg, both in the service's namespace.
#pragma once

#include <string>

namespace tarvik::nfe {

enum class TServicoNfe {
  Autorizacao,        // NFeAutorizacao4 / nfeAutorizacaoLote
  RetAutorizacao,     // NFeRetAutorizacao4 / nfeRetAutorizacaoLote
  ConsultaProtocolo,  // NFeConsultaProtocolo4 / nfeConsultaNF
  StatusServico,      // NFeStatusServico4 / nfeStatusServicoNF
  RecepcaoEvento,     // NFeRecepcaoEvento4 / nfeRecepcaoEvento
  Inutilizacao,       // NFeInutilizacao4 / nfeInutilizacaoNF
};

const char* NomeServico(TServicoNfe servico);
// The Content-Type of a request: application/soap+xml with the operation's action.
std::string TipoConteudoSoap(TServicoNfe servico);
// The envelope around `mensagem` (an XML element without declaration).
std::string EnvelopeSoap(TServicoNfe servico, const std::string& mensagem);

// The element inside nfeResultMsg, as its bytes stand in `resposta`. Throws
// base::EPdvException on a SOAP Fault (with its reason) or an answer of another shape.
std::string ResultadoSoap(const std::string& resposta);

// The first element named `nome` (no prefix) in `texto`, byte for byte as it stands, or ""
// when absent. For elements that do not nest in themselves (protNFe, procEventoNFe).
std::string ElementoComoEsta(const std::string& texto, const std::string& nome);

}  // namespace tarvik::nfe
