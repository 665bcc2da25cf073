/*
 * Turns the answer a TPdvSAT holds after a command into what `tarvik-tool sat` prints. Both forms
 * start from the shared fields of pdv.Resposta(), then append what campos_do_comando picks by the
 * return code: the status fields, a coupon's or a cancellation's keys, or the written file. The
 * text form leaves out empty optional codes and prints one "name: value" line each; the JSON form
 * always has every shared key, adds the command's fields as more keys and ends with the answer's
 * raw list under "campos".
 */
#include "tool/sat_resposta.h"

#include <utility>
#include <vector>

#include "base/date_time.h"
#include "cfe/cfe.h"
#include "sat/cfe_canc.h"
#include "sat/codigos.h"
#include "sat/pdv_sat.h"

namespace tarvik::tool {
namespace {

using Campos = std::vector<std::pair<std::string, std::string>>;

// Dates for people and for scripts.
constexpr char kDataTexto[] = "dd/mm/yyyy hh:nn:ss";
// The quoted T is copied as a literal letter between date and time, so a script gets date, T and
// time in one value.
constexpr char kDataJson[] = "yyyy-mm-dd\"T\"hh:nn:ss";

// A zero TDateTime is a date the answer left unset; it prints as an empty value rather than as a
// formatted zero date.
std::string data(base::TDateTime valor, const char* formato) {
  return valor == 0 ? "" : base::FormatDateTime(formato, valor);
}

// The 23 fields of a status answer, with the names of the device's layout.
Campos campos_status(sat::TPdvSAT& pdv, const char* formato) {
  const sat::TPdvSATStatus& s = pdv.Status();
  const sat::TPdvSATRede& r = pdv.Rede();
  // Fields follow the device's layout order and names, not the members' names (ULTIMO_CF-E-SAT
  // comes from ULTIMO_CFe); the network fields come from Rede(), the rest from Status().
  return {{"NSERIE", s.NSERIE},
          {"TIPO_LAN", sat::TipoLanToStr(r.tipoLan)},
          {"LAN_IP", r.lanIP},
          {"LAN_MAC", s.LAN_MAC},
          {"LAN_MASK", r.lanMask},
          {"LAN_GW", r.lanGW},
          {"LAN_DNS_1", r.lanDNS1},
          {"LAN_DNS_2", r.lanDNS2},
          {"STATUS_LAN", sat::TPdvSATStatus::StatusLanToStr(s.STATUS_LAN)},
          {"NIVEL_BATERIA", sat::TPdvSATStatus::NivelBateriaToStr(s.NIVEL_BATERIA)},
          {"MT_TOTAL", s.MT_TOTAL},
          {"MT_USADA", s.MT_USADA},
          {"DH_ATUAL", data(s.DH_ATUAL, formato)},
          {"VER_SB", s.VER_SB},
          {"VER_LAYOUT", s.VER_LAYOUT},
          {"ULTIMO_CF-E-SAT", s.ULTIMO_CFe},
          {"LISTA_INICIAL", s.LISTA_INICIAL},
          {"LISTA_FINAL", s.LISTA_FINAL},
          {"DH_CFe", data(s.DH_CFe, formato)},
          {"DH_ULTIMA", data(s.DH_ULTIMA, formato)},
          {"CERT_EMISSAO", data(s.CERT_EMISSAO, formato)},
          {"CERT_VENCIMENTO", data(s.CERT_VENCIMENTO, formato)},
          {"ESTADO_OPERACAO", sat::TPdvSATStatus::EstadoOperacaoToStr(s.ESTADO_OPERACAO)}};
}

// What the answer carries beyond the shared fields.
Campos campos_do_comando(sat::TPdvSAT& pdv, const char* formato, const std::string& arquivo) {
  const int codigo = pdv.Resposta().codigoDeRetorno();
  Campos campos;
  // Only a return code of 10000 brings the status fields; any other code starts from an empty
  // list.
  if (codigo == 10000) campos = campos_status(pdv, formato);
  // With no coupon ID parsed from a 6000 or 9000 answer, neither the key nor the number is shown.
  if ((codigo == 6000 || codigo == 9000) && !pdv.CFe().infCFe.ID.empty()) {
    campos.emplace_back("chave", pdv.CFe().infCFe.ID);
    campos.emplace_back("nCFe", std::to_string(pdv.CFe().ide.nCFe));
  }
  if (codigo == 7000 && !pdv.CFeCanc().ID.empty()) {
    campos.emplace_back("chave", pdv.CFeCanc().ID);
    campos.emplace_back("chCanc", pdv.CFeCanc().chCanc);
  }
  // RunSat passes a file name only for ExtrairLogs, and it is shown only when the answer's code is
  // 15000.
  if (!arquivo.empty() && codigo == 15000) campos.emplace_back("arquivo", arquivo);
  return campos;
}

// For example 6000 and "texto" give "6000 - texto"; an empty text gives just "6000".
std::string codigo_e_texto(int codigo, const std::string& texto) {
  return std::to_string(codigo) + (texto.empty() ? "" : " - " + texto);
}

}  // namespace

std::string RespostaEmTexto(sat::TPdvSAT& pdv, const std::string& comando,
                            const std::string& arquivo) {
  const sat::TPdvSATResposta& r = pdv.Resposta();
  Campos campos{
      {"comando", comando},
      {"numeroSessao", std::to_string(r.numeroSessao())},
      {"codigoDeRetorno",
       codigo_e_texto(r.codigoDeRetorno(), sat::MensagemCodigoRetorno(r.codigoDeRetorno()))}};
  // An error code of zero is left out of the text form; the JSON form keeps it with an empty
  // message.
  if (r.codigoDeErro() != 0)
    campos.emplace_back("codigoDeErro", codigo_e_texto(r.codigoDeErro(),
                                                       sat::MotivoInvalidoVenda(r.codigoDeErro())));
  campos.emplace_back("mensagemRetorno", r.mensagemRetorno());
  // Only a positive codigoSEFAZ is shown, so zero and negative values are left out.
  if (r.codigoSEFAZ() > 0)
    campos.emplace_back("codigoSEFAZ",
                        codigo_e_texto(r.codigoSEFAZ(), sat::MotivocStat(r.codigoSEFAZ())));
  if (!r.mensagemSEFAZ().empty()) campos.emplace_back("mensagemSEFAZ", r.mensagemSEFAZ());
  for (auto& campo : campos_do_comando(pdv, kDataTexto, arquivo)) campos.push_back(campo);
  std::string texto;
  for (const auto& [nome, valor] : campos) texto += nome + ": " + valor + "\n";
  return texto;
}

nlohmann::ordered_json RespostaEmJson(sat::TPdvSAT& pdv, const std::string& comando,
                                      const std::string& arquivo) {
  const sat::TPdvSATResposta& r = pdv.Resposta();
  nlohmann::ordered_json json{
      {"comando", comando},
      {"numeroSessao", r.numeroSessao()},
      {"codigoDeRetorno", r.codigoDeRetorno()},
      {"mensagemCodigoDeRetorno", sat::MensagemCodigoRetorno(r.codigoDeRetorno())},
      {"codigoDeErro", r.codigoDeErro()},
      {"mensagemCodigoDeErro", r.codigoDeErro() ? sat::MotivoInvalidoVenda(r.codigoDeErro()) : ""},
      {"mensagemRetorno", r.mensagemRetorno()},
      {"codigoSEFAZ", r.codigoSEFAZ()},
      {"mensagemCodigoSEFAZ", r.codigoSEFAZ() > 0 ? sat::MotivocStat(r.codigoSEFAZ()) : ""},
      {"mensagemSEFAZ", r.mensagemSEFAZ()},
      {"sucesso", RespostaDeSucesso(r.codigoDeRetorno())},
  };
  // ordered_json keeps insertion order, so these keys follow the shared ones; a name equal to a
  // shared key would overwrite that value in place.
  for (const auto& [nome, valor] : campos_do_comando(pdv, kDataJson, arquivo)) json[nome] = valor;
  json["campos"] = r.RetornoLst();
  return json;
}

// Success is a nonzero multiple of 1000 or exactly 4006: 6000 and 10000 succeed, while 6001 and 0
// fail.
bool RespostaDeSucesso(int codigo) {
  // 04006: the certificate request was made, as asked (ICP-Brasil activation).
  return (codigo != 0 && codigo % 1000 == 0) || codigo == 4006;
}

}  // namespace tarvik::tool
