// The services other than the authorization: protocol query, status, events
// (cancellation), number voiding, and the dispatch with the injected faults.
#include <cstdlib>

#include "assinatura.h"
#include "autoridade.h"
#include "chave.h"
#include "tempo.h"
#include "xml.h"

namespace autorizador {
namespace {

// Opens a root element in the NF-e namespace with its versao attribute and leaves it unclosed;
// each caller appends the children and the matching closing tag.
std::string Abre(const char* raiz, const char* versao) {
  return std::string("<") + raiz + " xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"" +
         versao + "\">";
}

// The four leading fields shared by most answers, in the order tpAmb, verAplic, cStat, xMotivo;
// the event and receipt answers in SoCStat need another order and build their own.
std::string Cabecalho(const TConfiguracao& c, int cStat, const std::string& xMotivo) {
  return Tag("tpAmb", std::to_string(c.Ambiente)) + Tag("verAplic", c.VerAplic) +
         Tag("cStat", std::to_string(cStat)) + Tag("xMotivo", xMotivo);
}

// Signature, environment and the client's CNPJ base, shared by the signed requests.
int ConferirPedidoAssinado(const TConfiguracao& c, xmlDoc* doc, xmlNode* inf,
                           const std::string& cnpjCliente) {
  // The first failure wins: a bad signature is reported even when the environment and the CNPJ
  // also differ.
  TAssinatura assinatura = ConferirAssinatura(doc, inf);
  if (assinatura.cStat) return assinatura.cStat;
  if (Campo(inf, "tpAmb") != std::to_string(c.Ambiente)) return 252;
  // Only the first eight digits, the CNPJ base, are compared, so another branch under the same
  // base passes; an empty client CNPJ (no TLS) fails against any non-empty CNPJ field.
  if (cnpjCliente.substr(0, 8) != Campo(inf, "CNPJ").substr(0, 8)) return 213;
  return 0;
}

}  // namespace

std::string TAutoridade::Atender(const TConfiguracao& c, const TPedido& pedido) {
  // Every service reads this one shifted clock, so the configured offset moves receipt times,
  // protocol years and the cancellation deadline together.
  const time_t agora = time(nullptr) + c.DeslocamentoRelogio;
  const TFalhas& f = c.Falhas;
  // Faults come before the size and content checks, so a targeted service answers with the fault
  // code even to a malformed request; 108 or 109 outranks RejeitarComCStat when both are set.
  if (f.AplicaA(pedido.servico)) {
    if (f.ForaDoAr == "108" || f.ForaDoAr == "109") {
      int cStat = std::atoi(f.ForaDoAr.c_str());
      return SoCStat(c, pedido.servico, cStat, Motivo(cStat), agora);
    }
    if (f.RejeitarComCStat)
      return SoCStat(c, pedido.servico, f.RejeitarComCStat, Motivo(f.RejeitarComCStat), agora);
  }
  // The limit counts the whole HTTP body, envelope included: 512000 bytes pass, 512001 get 214.
  if (pedido.tamanho > 500 * 1024) return SoCStat(c, pedido.servico, 214, Motivo(214), agora);
  // An unreadable message, like an unknown service below, returns an empty string, which the
  // server's handler turns into a Sender fault.
  Doc doc = CopiarComoDocumento(pedido.mensagem);
  if (!doc) return "";
  const std::string& s = pedido.servico;
  if (s == "NFeAutorizacao4") return Autorizar(c, doc.get(), pedido.cnpjCliente, agora);
  if (s == "NFeConsultaProtocolo4") return Consultar(c, doc.get(), agora);
  if (s == "NFeStatusServico4") return Status(c, doc.get(), agora);
  if (s == "NFeRecepcaoEvento4") return RegistrarEventos(c, doc.get(), pedido.cnpjCliente, agora);
  if (s == "NFeInutilizacao4") return Inutilizar(c, doc.get(), pedido.cnpjCliente, agora);
  if (s == "NFeRetAutorizacao4") return RetAutorizacao(c, doc.get(), agora);
  return "";
}

// Builds a reply carrying only a status, keeping each service's own root, version and field order,
// with zero-filled placeholders for chNFe (44 digits) and nRec (15 digits); an unrecognised
// service name yields an empty string.
std::string TAutoridade::SoCStat(const TConfiguracao& c, const std::string& servico, int cStat,
                                 const std::string& xMotivo, time_t agora) {
  const std::string uf = Tag("cUF", std::to_string(c.UF));
  const std::string hora = Tag("dhRecbto", HoraLocal(agora));
  if (servico == "NFeAutorizacao4")
    return Abre("retEnviNFe", "4.00") + Cabecalho(c, cStat, xMotivo) + uf + hora + "</retEnviNFe>";
  if (servico == "NFeConsultaProtocolo4")
    return Abre("retConsSitNFe", "4.00") + Cabecalho(c, cStat, xMotivo) + uf + hora +
           Tag("chNFe", std::string(44, '0')) + "</retConsSitNFe>";
  if (servico == "NFeStatusServico4")
    return Abre("retConsStatServ", "4.00") + Cabecalho(c, cStat, xMotivo) + uf + hora +
           "</retConsStatServ>";
  if (servico == "NFeRecepcaoEvento4")
    return Abre("retEnvEvento", "1.00") + Tag("idLote", "0") +
           Tag("tpAmb", std::to_string(c.Ambiente)) + Tag("verAplic", c.VerAplic) +
           Tag("cOrgao", std::to_string(c.UF)) + Tag("cStat", std::to_string(cStat)) +
           Tag("xMotivo", xMotivo) + "</retEnvEvento>";
  if (servico == "NFeInutilizacao4")
    return Abre("retInutNFe", "4.00") + "<infInut>" + Cabecalho(c, cStat, xMotivo) + uf + hora +
           "</infInut></retInutNFe>";
  if (servico == "NFeRetAutorizacao4")
    return Abre("retConsReciNFe", "4.00") + Tag("tpAmb", std::to_string(c.Ambiente)) +
           Tag("verAplic", c.VerAplic) + Tag("nRec", std::string(15, '0')) +
           Tag("cStat", std::to_string(cStat)) + Tag("xMotivo", xMotivo) + uf + hora +
           "</retConsReciNFe>";
  return "";
}

std::string TAutoridade::Consultar(const TConfiguracao& c, xmlDoc* doc, time_t agora) {
  const std::string servico = "NFeConsultaProtocolo4";
  xmlNode* cons = xmlDocGetRootElement(doc);
  TValidacao validacao = esquemas_.Validar("consSitNFe", doc);
  if (!validacao.valido) return SoCStat(c, servico, 215, Motivo(215), agora);
  if (Campo(cons, "tpAmb") != std::to_string(c.Ambiente))
    return SoCStat(c, servico, 252, Motivo(252), agora);
  const std::string chave = Campo(cons, "chNFe");
  {
    std::lock_guard<std::mutex> trava(consultas_trava_);
    // Counts consecutive queries for the same key across all clients: with ConsumoIndevidoApos 3,
    // four queries for key A give counts 1 to 4 and only the fourth gets 656; a query for another
    // key in between restarts at 1. Zero turns the check off.
    consultas_iguais_ = chave == ultima_consulta_ ? consultas_iguais_ + 1 : 1;
    ultima_consulta_ = chave;
    if (c.Falhas.ConsumoIndevidoApos > 0 && consultas_iguais_ > c.Falhas.ConsumoIndevidoApos)
      return SoCStat(c, servico, 656, Motivo(656), agora);
  }
  int cStat = 217;
  std::string anexos;
  {
    std::lock_guard<std::mutex> trava(estado_.Trava());
    // The last character must equal the check digit computed over the first 43; a mismatch gives
    // 236 without looking the note up.
    if (DigitoVerificador(chave.substr(0, 43)) != chave.back() - '0') {
      cStat = 236;
    } else if (auto nota = estado_.Nota(chave)) {
      cStat = nota->cStat;
      anexos = estado_.ProtNFe(chave);
      if (cStat == 101) anexos += estado_.Evento(chave, "110111", 1);
    }
  }
  return Abre("retConsSitNFe", "4.00") + Cabecalho(c, cStat, Motivo(cStat)) +
         Tag("cUF", std::to_string(c.UF)) + Tag("dhRecbto", HoraLocal(agora)) +
         Tag("chNFe", chave) + anexos + "</retConsSitNFe>";
}

std::string TAutoridade::Status(const TConfiguracao& c, xmlDoc* doc, time_t agora) {
  const std::string servico = "NFeStatusServico4";
  TValidacao validacao = esquemas_.Validar("consStatServ", doc);
  if (!validacao.valido) return SoCStat(c, servico, 215, Motivo(215), agora);
  if (Campo(xmlDocGetRootElement(doc), "tpAmb") != std::to_string(c.Ambiente))
    return SoCStat(c, servico, 252, Motivo(252), agora);
  // Once validation and environment pass, the answer is always 107 with tMed 1; a paused service
  // is produced only by the faults in Atender.
  return Abre("retConsStatServ", "4.00") + Cabecalho(c, 107, Motivo(107)) +
         Tag("cUF", std::to_string(c.UF)) + Tag("dhRecbto", HoraLocal(agora)) + Tag("tMed", "1") +
         "</retConsStatServ>";
}

std::string TAutoridade::RegistrarEventos(const TConfiguracao& c, xmlDoc* doc,
                                          const std::string& cnpjCliente, time_t agora) {
  const std::string servico = "NFeRecepcaoEvento4";
  xmlNode* env = xmlDocGetRootElement(doc);
  TValidacao validacao = esquemas_.Validar("envEvento", doc);
  if (!validacao.valido)
    return SoCStat(c, servico, 215, Motivo(215) + " [" + validacao.erro + "]", agora);
  std::string respostas;
  // Held for the whole lot, so the duplicate checks and protocol numbers stay consistent between
  // events of one request and between concurrent requests.
  std::lock_guard<std::mutex> trava(estado_.Trava());
  for (xmlNode* evento : Filhos(env, "evento")) {
    xmlNode* inf = Filho(evento, "infEvento");
    const std::string chave = Campo(inf, "chNFe");
    const std::string tipo = Campo(inf, "tpEvento");
    const int seq = std::atoi(Campo(inf, "nSeqEvento").c_str());
    auto nota = estado_.Nota(chave);
    // Order matters: an already-registered event (573) is checked before the cancelled state, so
    // resending a cancellation that succeeded returns 573 rather than 218.
    auto situacao = [&]() -> int {
      if (int erro = ConferirPedidoAssinado(c, doc, inf, cnpjCliente)) return erro;
      if (!nota) return 217;
      if (!estado_.Evento(chave, tipo, seq).empty()) return 573;
      if (nota->cStat == 101) return 218;
      if (nota->cStat != 100) return 205;
      if (Campo(inf, "detEvento/nProt") != nota->nProt) return 222;
      auto autorizada = LerDataHora(nota->dhRecbto);
      // With CancelamentoMinutos 30 the limit is 1800 s, so a note authorized 1801 s before agora
      // gets 501; an unreadable dhRecbto is also treated as past the deadline.
      if (!autorizada || agora - *autorizada > c.CancelamentoMinutos * 60LL) return 501;
      return 135;
    };
    const int cStat = situacao();
    const std::string dhReg = HoraLocal(agora);
    std::string nProt;
    // Only a registered event draws a protocol number, so rejections leave the sequence untouched;
    // characters 2 and 3 of dhRegEvento are the year's last two digits.
    if (cStat == 135) nProt = estado_.ProximoProtocolo(c.UF, std::atoi(dhReg.substr(2, 2).c_str()));
    std::string retEvento =
        "<retEvento versao=\"1.00\"><infEvento>" + Tag("tpAmb", std::to_string(c.Ambiente)) +
        Tag("verAplic", c.VerAplic) + Tag("cOrgao", std::to_string(c.UF)) +
        Tag("cStat", std::to_string(cStat)) + Tag("xMotivo", Motivo(cStat)) + Tag("chNFe", chave) +
        Tag("tpEvento", tipo) + (cStat == 135 ? Tag("xEvento", "Cancelamento registrado") : "") +
        Tag("nSeqEvento", std::to_string(seq)) + Tag("dhRegEvento", dhReg) +
        (cStat == 135 ? Tag("nProt", nProt) : "") + "</infEvento></retEvento>";
    if (cStat == 135) {
      estado_.GravarEvento(
          chave, tipo, seq,
          Abre("procEventoNFe", "1.00") + Serializar(doc, evento) + retEvento + "</procEventoNFe>");
      estado_.MudarSituacao(chave, 101);
    }
    respostas += retEvento;
  }
  // The lot always reports 128 whatever each event's outcome; the per-event results are the
  // retEvento list, empty when the lot held no evento.
  return Abre("retEnvEvento", "1.00") + Tag("idLote", Campo(env, "idLote")) +
         Tag("tpAmb", std::to_string(c.Ambiente)) + Tag("verAplic", c.VerAplic) +
         Tag("cOrgao", std::to_string(c.UF)) + Tag("cStat", "128") + Tag("xMotivo", Motivo(128)) +
         respostas + "</retEnvEvento>";
}

std::string TAutoridade::Inutilizar(const TConfiguracao& c, xmlDoc* doc,
                                    const std::string& cnpjCliente, time_t agora) {
  const std::string servico = "NFeInutilizacao4";
  TValidacao validacao = esquemas_.Validar("inutNFe", doc);
  if (!validacao.valido) return SoCStat(c, servico, 215, Motivo(215), agora);
  xmlNode* inf = Filho(xmlDocGetRootElement(doc), "infInut");
  const std::string cnpj = Campo(inf, "CNPJ");
  const int mod = std::atoi(Campo(inf, "mod").c_str());
  const int serie = std::atoi(Campo(inf, "serie").c_str());
  const long long inicio = std::atoll(Campo(inf, "nNFIni").c_str());
  const long long fim = std::atoll(Campo(inf, "nNFFin").c_str());
  std::lock_guard<std::mutex> trava(estado_.Trava());
  int cStat = ConferirPedidoAssinado(c, doc, inf, cnpjCliente);
  // Start above end, or more than 10000 numbers, gives 242: 1 to 10000 (difference 9999) passes, 1
  // to 10001 does not.
  if (!cStat) cStat = inicio > fim || fim - inicio >= 10000 ? 242 : 102;
  // Stops at the first number already taken by a note (241) or already voided (256).
  for (long long n = inicio; cStat == 102 && n <= fim; ++n) {
    std::string numero = TEstado::Numero(cnpj, mod, serie, n);
    if (!estado_.ChaveDoNumero(numero).empty())
      cStat = 241;
    else if (estado_.Inutilizado(numero))
      cStat = 256;
  }
  const std::string dhRecbto = HoraLocal(agora);
  std::string nProt;
  // Nothing is recorded unless the whole range passed, and every number shares one protocol, so a
  // voiding is all or nothing.
  if (cStat == 102) {
    nProt = estado_.ProximoProtocolo(c.UF, std::atoi(dhRecbto.substr(2, 2).c_str()));
    for (long long n = inicio; n <= fim; ++n)
      estado_.Inutilizar(TEstado::Numero(cnpj, mod, serie, n), nProt);
  }
  return Abre("retInutNFe", "4.00") + "<infInut>" + Cabecalho(c, cStat, Motivo(cStat)) +
         Tag("cUF", std::to_string(c.UF)) + Tag("ano", Campo(inf, "ano")) + Tag("CNPJ", cnpj) +
         Tag("mod", Campo(inf, "mod")) + Tag("serie", Campo(inf, "serie")) +
         Tag("nNFIni", Campo(inf, "nNFIni")) + Tag("nNFFin", Campo(inf, "nNFFin")) +
         Tag("dhRecbto", dhRecbto) + (cStat == 102 ? Tag("nProt", nProt) : "") +
         "</infInut></retInutNFe>";
}

std::string TAutoridade::RetAutorizacao(const TConfiguracao& c, xmlDoc*, time_t agora) {
  // Every lot is answered synchronously: there is never a receipt to look up.
  return SoCStat(c, "NFeRetAutorizacao4", 106, Motivo(106), agora);
}

}  // namespace autorizador
