/*
 * Builds the SOAP 1.2 requests for each of the authority's services and takes their answers apart.
 * Service and operation names come from kNomes, indexed by the TServicoNfe value, so
 * TipoConteudoSoap and EnvelopeSoap agree on them. ResultadoSoap parses the answer with libxml2
 * only to check its shape and learn the result element's local name. It then cuts that element out
 * of the raw text with ElementoComoEsta, so the bytes handed on are exactly the authority's,
 * character references included.
 */
#include "nfe/soap.h"

#include "base/exceptions.h"
#include "nfe/xml_dom.h"

namespace tarvik::nfe {
namespace {

// Compared with the parsed namespace href rather than a prefix, so answers using soap:, s: or
// soap12: are all accepted.
constexpr const char* kNsSoap = "http://www.w3.org/2003/05/soap-envelope";
// Ends in a slash because the service name is appended, e.g. this plus "NFeStatusServico4".
constexpr const char* kNsWsdl = "http://www.portalfiscal.inf.br/nfe/wsdl/";

struct TNomes {
  const char* servico;
  const char* operacao;
};

// In the order of TServicoNfe.
constexpr TNomes kNomes[] = {
    {"NFeAutorizacao4", "nfeAutorizacaoLote"},   {"NFeRetAutorizacao4", "nfeRetAutorizacaoLote"},
    {"NFeConsultaProtocolo4", "nfeConsultaNF"},  {"NFeStatusServico4", "nfeStatusServicoNF"},
    {"NFeRecepcaoEvento4", "nfeRecepcaoEvento"}, {"NFeInutilizacao4", "nfeInutilizacaoNF"},
};

// Indexes kNomes by the enum's underlying value, so its entries must stay in TServicoNfe order:
// StatusServico is 3, giving "nfeStatusServicoNF".
const char* Operacao(TServicoNfe servico) { return kNomes[static_cast<int>(servico)].operacao; }

}  // namespace

const char* NomeServico(TServicoNfe servico) { return kNomes[static_cast<int>(servico)].servico; }

std::string TipoConteudoSoap(TServicoNfe servico) {
  // For StatusServico the action is this namespace followed by
  // "NFeStatusServico4/nfeStatusServicoNF", quoted inside the header value.
  return std::string("application/soap+xml; charset=utf-8; action=\"") + kNsWsdl +
         NomeServico(servico) + "/" + Operacao(servico) + "\"";
}

std::string EnvelopeSoap(TServicoNfe servico, const std::string& mensagem) {
  // `mensagem` is spliced in unescaped, and nfeDadosMsg gets the service's wsdl namespace as its
  // default.
  return std::string(
             "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap12:Envelope "
             "xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\"><soap12:Body>"
             "<nfeDadosMsg xmlns=\"") +
         kNsWsdl + NomeServico(servico) + "\">" + mensagem +
         "</nfeDadosMsg></soap12:Body></soap12:Envelope>";
}

std::string ResultadoSoap(const std::string& resposta) {
  DocXml doc = LerDom(resposta);
  // LerDom gives null for text that is not well-formed (empty input included), and a null root
  // then fails the Envelope check below.
  xmlNode* raiz = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
  // A SOAP 1.1 envelope or an HTML error page fails here, since the name and the SOAP 1.2
  // namespace must both match.
  if (!EhElemento(raiz, "Envelope", kNsSoap))
    throw base::EPdvException("resposta da autoridade não é um envelope SOAP 1.2");
  xmlNode* corpo = FilhoDom(raiz, "Body", kNsSoap);
  // FilhoDom on a null Body yields null, so an Envelope without Body falls through to the
  // nfeResultMsg error.
  if (xmlNode* falha = FilhoDom(corpo, "Fault", kNsSoap))
    throw base::EPdvException("a autoridade recusou o pedido (SOAP Fault): " +
                              TextoDom(FilhoDom(falha, "Reason", kNsSoap)));
  xmlNode* resultado = nullptr;
  // nfeResultMsg is accepted in any namespace, because its namespace differs per service.
  for (xmlNode* no = corpo ? corpo->children : nullptr; no && !resultado; no = no->next)
    if (EhElemento(no, "nfeResultMsg", nullptr)) resultado = no;
  xmlNode* mensagem = nullptr;
  // Takes the first element child, skipping whitespace text nodes between tags.
  for (xmlNode* no = resultado ? resultado->children : nullptr; no && !mensagem; no = no->next)
    if (no->type == XML_ELEMENT_NODE) mensagem = no;
  if (!mensagem) throw base::EPdvException("resposta da autoridade sem nfeResultMsg");
  // The prefix is not part of the search, so a prefixed result element is not found and yields "".
  std::string texto = ElementoComoEsta(resposta, reinterpret_cast<const char*>(mensagem->name));
  if (texto.empty()) throw base::EPdvException("resposta da autoridade com prefixos inesperados");
  return texto;
}

std::string ElementoComoEsta(const std::string& texto, const std::string& nome) {
  const std::string abre = "<" + nome;
  for (size_t inicio = texto.find(abre); inicio != std::string::npos;
       inicio = texto.find(abre, inicio + 1)) {
    // The byte after the name must end it, which keeps "<protNFeX" from matching "protNFe"; at the
    // end of the text it reads as '\0' and is rejected.
    char depois = inicio + abre.size() < texto.size() ? texto[inicio + abre.size()] : '\0';
    if (depois != '>' && depois != ' ' && depois != '/' && depois != '\t' && depois != '\r' &&
        depois != '\n')
      continue;
    size_t fim_abertura = texto.find('>', inicio);
    if (fim_abertura == std::string::npos) return "";
    // A '/' just before the first '>' marks a self-closing element, returned alone.
    if (texto[fim_abertura - 1] == '/') return texto.substr(inicio, fim_abertura + 1 - inicio);
    const std::string fecha = "</" + nome + ">";
    // The search starts after the opening tag and stops at the first closing tag of that name.
    size_t fim = texto.find(fecha, fim_abertura);
    if (fim == std::string::npos) return "";
    return texto.substr(inicio, fim + fecha.size() - inicio);
  }
  return "";
}

}  // namespace tarvik::nfe
