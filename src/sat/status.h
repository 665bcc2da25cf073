// The device status that ConsultarStatusOperacional returns, and its reading.
#pragma once

#include <string>

#include "base/date_time.h"

namespace tarvik::sat {

class TPdvSATResposta;
struct TPdvSATRede;

enum class TPdvSATStatusLan { lanCONECTADO, lanNAO_CONECTADO };
enum class TPdvSATNivelBateria { batALTO, batMEDIO, batBAIXO };
enum class TPdvSATEstadoOperacao {
  opDESBLOQUEADO, opBLOQUEIO_SEFAZ, opBLOQUEIO_CONTRIBUINTE, opBLOQUEIO_AUTONOMO,
  opBLOQUEIO_DESATIVACAO
};

class TPdvSATStatus {
 public:
  TPdvSATStatus() { Clear(); }
  void Clear();

  std::string NSERIE;
  std::string LAN_MAC;
  TPdvSATStatusLan STATUS_LAN;
  TPdvSATNivelBateria NIVEL_BATERIA;
  std::string MT_TOTAL;
  std::string MT_USADA;
  base::TDateTime DH_ATUAL;
  std::string VER_SB;
  std::string VER_LAYOUT;
  std::string ULTIMO_CFe;
  std::string LISTA_INICIAL;
  std::string LISTA_FINAL;
  base::TDateTime DH_CFe;
  base::TDateTime DH_ULTIMA;
  base::TDateTime CERT_EMISSAO;
  base::TDateTime CERT_VENCIMENTO;
  TPdvSATEstadoOperacao ESTADO_OPERACAO;

  // Member to text; empty for a value outside the enumeration.
  static std::string StatusLanToStr(TPdvSATStatusLan value);
  static std::string NivelBateriaToStr(TPdvSATNivelBateria value);
  static std::string EstadoOperacaoToStr(TPdvSATEstadoOperacao value);
  // Text to member. Status LAN: "CONECTADO" in any case, else lanNAO_CONECTADO.
  // The others: the member whose text matches in any case; else the first, ok false.
  static TPdvSATStatusLan StrToStatusLan(bool& ok, const std::string& text);
  static TPdvSATNivelBateria StrToNivelBateria(bool& ok, const std::string& text);
  static TPdvSATEstadoOperacao StrToEstadoOperacao(bool& ok, const std::string& text);
};

// "YYYYMMDDhhnnss" (trimmed; absent time parts read as zero); 0 when it gives no
// valid date-time.
base::TDateTime SATStrToDateTime(const std::string& text);

// Fills `status` and `rede` from a 10000 answer; with fewer fields than the layout
// needs it raises std::out_of_range after filling what it could.
void LerStatus(const TPdvSATResposta& resposta, TPdvSATStatus& status, TPdvSATRede& rede);

}  // namespace tarvik::sat
