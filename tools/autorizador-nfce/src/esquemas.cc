/*
 * Compiles each XSD of kArquivos once into esquemas_ and validates a parsed document against the
 * schema named by its root. Errors reach Anotar through libxml2's structured callback, which fills
 * the TValidacao that Validar returns.
 */
#include "esquemas.h"

#include <libxml/xmlschemas.h>

#include <stdexcept>

#include "xml.h"

namespace autorizador {
namespace {

// envEvento is validated against the cancellation event schema.
const std::pair<const char*, const char*> kArquivos[] = {
    {"enviNFe", "enviNFe_v4.00.xsd"},           {"consSitNFe", "consSitNFe_v4.00.xsd"},
    {"consStatServ", "consStatServ_v4.00.xsd"}, {"envEvento", "envEventoCancNFe_v1.00.xsd"},
    {"inutNFe", "inutNFe_v4.00.xsd"},
};

void Ignorar(void*, const char*, ...) {}

void Anotar(void* dados, xmlErrorPtr erro) {
  auto* validacao = static_cast<TValidacao*>(dados);
  // Only the first error's message is kept, with trailing newlines removed; later errors still
  // mark the result invalid.
  if (validacao->valido) {
    validacao->erro = erro->message ? erro->message : "";
    while (!validacao->erro.empty() && validacao->erro.back() == '\n') validacao->erro.pop_back();
  }
  validacao->valido = false;
  // Walks from the failing node up to the root; any NFe ancestor flags the error as inside a note.
  for (auto* no = static_cast<xmlNode*>(erro->node); no; no = no->parent)
    if (Nome(no, "NFe")) validacao->erroNaNota = true;
}

}  // namespace

TEsquemas::TEsquemas(const std::filesystem::path& pasta) {
  for (const auto& [mensagem, arquivo] : kArquivos) {
    std::string caminho = (pasta / arquivo).string();
    xmlSchemaParserCtxtPtr leitor = xmlSchemaNewParserCtxt(caminho.c_str());
    // Parser messages are discarded; a failed load surfaces as the exception below.
    xmlSchemaSetParserErrors(leitor, Ignorar, Ignorar, nullptr);
    xmlSchemaPtr esquema = xmlSchemaParse(leitor);
    xmlSchemaFreeParserCtxt(leitor);
    if (!esquema) throw std::runtime_error("esquema inválido ou ausente: " + caminho);
    esquemas_[mensagem] = esquema;
  }
}

TEsquemas::~TEsquemas() {
  for (auto& [mensagem, esquema] : esquemas_) xmlSchemaFree(static_cast<xmlSchemaPtr>(esquema));
}

TValidacao TEsquemas::Validar(const std::string& mensagem, xmlDoc* doc) const {
  TValidacao validacao;
  auto achado = esquemas_.find(mensagem);
  if (achado == esquemas_.end()) {
    validacao.valido = false;
    validacao.erro = "mensagem desconhecida: " + mensagem;
    return validacao;
  }
  xmlSchemaValidCtxtPtr contexto = xmlSchemaNewValidCtxt(static_cast<xmlSchemaPtr>(achado->second));
  xmlSchemaSetValidStructuredErrors(contexto, Anotar, &validacao);
  // A nonzero return also marks failure, covering errors that reached no callback.
  if (xmlSchemaValidateDoc(contexto, doc) != 0) validacao.valido = false;
  xmlSchemaFreeValidCtxt(contexto);
  return validacao;
}

}  // namespace autorizador
