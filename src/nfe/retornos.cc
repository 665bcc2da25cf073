/*
 * Parses the authority's XML responses into return structs: authorization, status query, service
 * status, events and number voiding. Each reader parses the text into a DOM and checks the root
 * element and namespace with Raiz, which throws EPdvException otherwise. It then reads child
 * fields with CampoNfe. Numeric codes go through Inteiro. The protocol, event and voiding elements
 * are also kept as text taken from the raw response with ElementoComoEsta, alongside the parsed
 * fields.
 */
#include "nfe/retornos.h"

#include <cstdlib>

#include "base/exceptions.h"
#include "nfe/soap.h"
#include "nfe/xml_dom.h"

namespace tarvik::nfe {
namespace {

// atoi gives 0 for empty or non-numeric text, so a missing cStat or tMed reads as 0 and does not
// throw.
int Inteiro(const std::string& texto) { return std::atoi(texto.c_str()); }

// The root of `texto` when it is `nome` in the NF-e namespace.
xmlNode* Raiz(const DocXml& doc, const char* nome) {
  // A document that failed to parse gives a null root, which fails the name check and takes the
  // same exception path as a wrong root.
  xmlNode* raiz = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
  if (!EhElemento(raiz, nome, kNsNfe))
    throw base::EPdvException(std::string("resposta da autoridade não é ") + nome);
  return raiz;
}

std::optional<TProtNFe> LerProtNFe(const xmlNode* pai, const std::string& texto) {
  // protNFe is optional in both responses that carry it. When no infProt is found under protNFe,
  // the result is nullopt, not an empty protocol.
  xmlNode* inf = FilhoDom(FilhoDom(pai, "protNFe", kNsNfe), "infProt", kNsNfe);
  if (!inf) return std::nullopt;
  TProtNFe prot;
  prot.tpAmb = CampoNfe(inf, "tpAmb");
  prot.verAplic = CampoNfe(inf, "verAplic");
  prot.chNFe = CampoNfe(inf, "chNFe");
  prot.dhRecbto = CampoNfe(inf, "dhRecbto");
  prot.nProt = CampoNfe(inf, "nProt");
  prot.digVal = CampoNfe(inf, "digVal");
  prot.cStat = Inteiro(CampoNfe(inf, "cStat"));
  prot.xMotivo = CampoNfe(inf, "xMotivo");
  // The protNFe text is taken from the original response, not rebuilt from the DOM.
  prot.texto = ElementoComoEsta(texto, "protNFe");
  return prot;
}

}  // namespace

TRetEnviNFe LerRetEnviNFe(const std::string& texto) {
  DocXml doc = LerDom(texto);
  xmlNode* raiz = Raiz(doc, "retEnviNFe");
  TRetEnviNFe ret;
  ret.cStat = Inteiro(CampoNfe(raiz, "cStat"));
  ret.xMotivo = CampoNfe(raiz, "xMotivo");
  ret.dhRecbto = CampoNfe(raiz, "dhRecbto");
  ret.protNFe = LerProtNFe(raiz, texto);
  return ret;
}

TRetConsSitNFe LerRetConsSitNFe(const std::string& texto) {
  DocXml doc = LerDom(texto);
  xmlNode* raiz = Raiz(doc, "retConsSitNFe");
  TRetConsSitNFe ret;
  ret.cStat = Inteiro(CampoNfe(raiz, "cStat"));
  ret.xMotivo = CampoNfe(raiz, "xMotivo");
  ret.chNFe = CampoNfe(raiz, "chNFe");
  ret.protNFe = LerProtNFe(raiz, texto);
  // procEventoNFe is taken from the raw text and is not parsed into fields.
  ret.procEventoNFe = ElementoComoEsta(texto, "procEventoNFe");
  return ret;
}

TRetConsStatServ LerRetConsStatServ(const std::string& texto) {
  DocXml doc = LerDom(texto);
  xmlNode* raiz = Raiz(doc, "retConsStatServ");
  TRetConsStatServ ret;
  ret.cStat = Inteiro(CampoNfe(raiz, "cStat"));
  ret.xMotivo = CampoNfe(raiz, "xMotivo");
  ret.dhRecbto = CampoNfe(raiz, "dhRecbto");
  ret.tMed = Inteiro(CampoNfe(raiz, "tMed"));
  return ret;
}

// The event's own status is reported when there is one, since it describes the individual event.
// Otherwise the batch-level cStat and xMotivo are used, in the form "cStat <n>: <motivo>".
std::string TRetEnvEvento::Motivo() const {
  return retEvento ? "cStat " + std::to_string(retEvento->cStat) + ": " + retEvento->xMotivo
                   : "cStat " + std::to_string(cStat) + ": " + xMotivo;
}

TRetEnvEvento LerRetEnvEvento(const std::string& texto) {
  DocXml doc = LerDom(texto);
  xmlNode* raiz = Raiz(doc, "retEnvEvento");
  TRetEnvEvento ret;
  ret.cStat = Inteiro(CampoNfe(raiz, "cStat"));
  ret.xMotivo = CampoNfe(raiz, "xMotivo");
  xmlNode* inf = FilhoDom(FilhoDom(raiz, "retEvento", kNsNfe), "infEvento", kNsNfe);
  // Without infEvento, retEvento stays empty and the caller only has the batch status, which is
  // what Motivo then reports.
  if (!inf) return ret;
  TRetEvento& evento = ret.retEvento.emplace();
  evento.cStat = Inteiro(CampoNfe(inf, "cStat"));
  evento.xMotivo = CampoNfe(inf, "xMotivo");
  evento.chNFe = CampoNfe(inf, "chNFe");
  evento.tpEvento = CampoNfe(inf, "tpEvento");
  evento.nSeqEvento = Inteiro(CampoNfe(inf, "nSeqEvento"));
  evento.nProt = CampoNfe(inf, "nProt");
  evento.dhRegEvento = CampoNfe(inf, "dhRegEvento");
  evento.texto = ElementoComoEsta(texto, "retEvento");
  return ret;
}

TRetInutNFe LerRetInutNFe(const std::string& texto) {
  DocXml doc = LerDom(texto);
  // In this response the status fields sit inside infInut, not on the root, so they are read from
  // that child.
  xmlNode* inf = FilhoDom(Raiz(doc, "retInutNFe"), "infInut", kNsNfe);
  TRetInutNFe ret;
  ret.cStat = Inteiro(CampoNfe(inf, "cStat"));
  ret.xMotivo = CampoNfe(inf, "xMotivo");
  ret.nProt = CampoNfe(inf, "nProt");
  ret.dhRecbto = CampoNfe(inf, "dhRecbto");
  // texto keeps the whole retInutNFe element, not only infInut.
  ret.texto = ElementoComoEsta(texto, "retInutNFe");
  return ret;
}

}  // namespace tarvik::nfe
