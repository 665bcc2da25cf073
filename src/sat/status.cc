/*
 * Reads the operational status answer into the status and network records, and maps the status
 * enumerations to and from their texts. LerStatus takes fields by fixed position from the parsed
 * answer and shifts the tail by one when the answer carries the final list. Date fields are
 * converted with SATStrToDateTime. Each field is fetched through a bounds check that raises the
 * list's index error, so a short answer stops the reading partway with earlier fields already set.
 */
#include "sat/status.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "base/number_parse.h"
#include "base/text.h"
#include "sat/enum_text.h"
#include "sat/rede.h"
#include "sat/resposta.h"

namespace tarvik::sat {
namespace {

// Each table's order must match its enumeration's, since a member's position is the index of its
// text.
const char* const kStatusLan[] = {"CONECTADO", "NAO_CONECTADO"};
const char* const kNivelBateria[] = {"ALTO", "MEDIO", "BAIXO"};
const char* const kEstadoOperacao[] = {"DESBLOQUEADO", "BLOQUEIO_SEFAZ", "BLOQUEIO_CONTRIBUINTE",
                                       "BLOQUEIO_AUTONOMO", "BLOQUEIO_DESATIVACAO"};

// Digits of text[first, first + count): their value, 0 when absent, -1 when not digits.
int Part(const std::string& text, size_t first, size_t count) {
  // A part past the end reads as 0, so a date without a time reads as midnight. A part cut short
  // by the end, such as "5" for the seconds, is read as it stands.
  if (first >= text.size()) return 0;
  std::string part = text.substr(first, count);
  if (!std::all_of(part.begin(), part.end(), [](unsigned char c) { return std::isdigit(c); }))
    return -1;
  // Callers ask for at most four characters and non-digits were rejected above, so stoi sees only
  // a short unsigned number.
  return std::stoi(part);
}

// The list's own index error, as reading past the last field raises it.
const std::string& Field(const std::vector<std::string>& fields, size_t index) {
  // Raises std::out_of_range naming the index, so callers see the same error whichever field is
  // missing.
  if (index >= fields.size())
    throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
  return fields[index];
}

}  // namespace

void TPdvSATStatus::Clear() {
  NSERIE.clear();
  LAN_MAC.clear();
  STATUS_LAN = TPdvSATStatusLan::lanCONECTADO;
  NIVEL_BATERIA = TPdvSATNivelBateria::batALTO;
  MT_TOTAL.clear();
  MT_USADA.clear();
  DH_ATUAL = 0;
  VER_SB.clear();
  VER_LAYOUT.clear();
  ULTIMO_CFe.clear();
  LISTA_INICIAL.clear();
  LISTA_FINAL.clear();
  DH_CFe = DH_ULTIMA = CERT_EMISSAO = CERT_VENCIMENTO = 0;
  ESTADO_OPERACAO = TPdvSATEstadoOperacao::opDESBLOQUEADO;
}

std::string TPdvSATStatus::StatusLanToStr(TPdvSATStatusLan value) {
  return EnumToText(value, kStatusLan);
}
std::string TPdvSATStatus::NivelBateriaToStr(TPdvSATNivelBateria value) {
  return EnumToText(value, kNivelBateria);
}
std::string TPdvSATStatus::EstadoOperacaoToStr(TPdvSATEstadoOperacao value) {
  return EnumToText(value, kEstadoOperacao);
}

// ok is set true for any text, because this mapping has no failure: every text other than
// CONECTADO, in any case, means not connected.
TPdvSATStatusLan TPdvSATStatus::StrToStatusLan(bool& ok, const std::string& text) {
  ok = true;
  return base::SameText(text, kStatusLan[0]) ? TPdvSATStatusLan::lanCONECTADO
                                            : TPdvSATStatusLan::lanNAO_CONECTADO;
}
TPdvSATNivelBateria TPdvSATStatus::StrToNivelBateria(bool& ok, const std::string& text) {
  return TextToEnum<TPdvSATNivelBateria>(ok, text, kNivelBateria);
}
TPdvSATEstadoOperacao TPdvSATStatus::StrToEstadoOperacao(bool& ok, const std::string& text) {
  return TextToEnum<TPdvSATEstadoOperacao>(ok, text, kEstadoOperacao);
}

base::TDateTime SATStrToDateTime(const std::string& raw) {
  std::string text = base::Trim(raw);
  // Fewer than eight characters cannot hold a full date, so "2024" gives 0.
  if (text.size() < 8) return 0;
  int year = Part(text, 0, 4), month = Part(text, 4, 2), day = Part(text, 6, 2);
  int hour = Part(text, 8, 2), minute = Part(text, 10, 2), second = Part(text, 12, 2);
  base::TDateTime date = 0, time = 0;
  // An invalid part makes the encoding fail and the result 0. Examples are month 13, hour 25, or
  // the -1 that Part gives for non-digits.
  if (!base::TryEncodeDate(year, month, day, date) ||
      !base::TryEncodeTime(hour, minute, second, 0, time))
    return 0;
  return date + time;
}

void LerStatus(const TPdvSATResposta& resposta, TPdvSATStatus& status, TPdvSATRede& rede) {
  const auto& f = resposta.RetornoLst();
  bool ok = false;
  // Only status is cleared; rede keeps its earlier values in any field not reached before an
  // error.
  status.Clear();
  status.NSERIE = Field(f, 5);
  // Each conversion's ok is overwritten by the next and never checked; an unknown text just yields
  // the first member.
  rede.tipoLan = StrToTipoLan(ok, Field(f, 6));
  rede.lanIP = Field(f, 7);
  status.LAN_MAC = Field(f, 8);
  rede.lanMask = Field(f, 9);
  rede.lanGW = Field(f, 10);
  rede.lanDNS1 = Field(f, 11);
  rede.lanDNS2 = Field(f, 12);
  status.STATUS_LAN = TPdvSATStatus::StrToStatusLan(ok, Field(f, 13));
  status.NIVEL_BATERIA = TPdvSATStatus::StrToNivelBateria(ok, Field(f, 14));
  status.MT_TOTAL = Field(f, 15);
  status.MT_USADA = Field(f, 16);
  status.DH_ATUAL = SATStrToDateTime(Field(f, 17));
  status.VER_SB = Field(f, 18);
  status.VER_LAYOUT = Field(f, 19);
  status.ULTIMO_CFe = Field(f, 20);
  status.LISTA_INICIAL = Field(f, 21);
  size_t k = 22;
  // LISTA_FINAL is present only in answers of 28 or more fields. With 27 fields the dates start at
  // 22, so ESTADO_OPERACAO is field 26 instead of 27.
  if (f.size() >= 28) status.LISTA_FINAL = Field(f, k++);
  status.DH_CFe = SATStrToDateTime(Field(f, k));
  status.DH_ULTIMA = SATStrToDateTime(Field(f, k + 1));
  status.CERT_EMISSAO = SATStrToDateTime(Field(f, k + 2));
  status.CERT_VENCIMENTO = SATStrToDateTime(Field(f, k + 3));
  const std::string& estado = Field(f, k + 4);
  // A numeric state is used directly as the member's position, so "2" gives
  // opBLOQUEIO_CONTRIBUINTE. Any other text is matched by name.
  status.ESTADO_OPERACAO = base::IsAllDigits(estado)
                               ? static_cast<TPdvSATEstadoOperacao>(base::StrToIntDef(estado, 0))
                               : TPdvSATStatus::StrToEstadoOperacao(ok, estado);
}

}  // namespace tarvik::sat

