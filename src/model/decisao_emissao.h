// The exactly-once decisions of an issue, as pure functions: what a device answer says
// of a sale command, and what a request does with a sale given its row and journal.
#pragma once

#include <chrono>
#include <string>

#include "journal/diario.h"

namespace tarvik::model {

using journal::TipoEmissao;

enum class TVeredito {
  Emitida,             // the device issued a coupon for the session
  NaoEmitida,          // the device refused the session's sale, or was busy before it ran
  SessaoDesconhecida,  // the device keeps no such session (never ran, or rolled over)
  Inconclusiva,        // nothing can be concluded: keep asking
};

struct TRespostaVenda {
  TVeredito Veredito = TVeredito::Inconclusiva;
  // Emitida: the sale's answer in its own coding ("sessão|06000|…"), ready to load.
  std::string Original;
  std::string
      Chave;  // Emitida: the 44 digits the answer names (even when its coupon is unreadable)
};

// The answer of the sale command sent with session `sessao`. "06000" is an issued
// coupon whatever session it names (it answers this very call); a refusal or "busy"
// counts only when it names `sessao`. A cancellation's answer reads the same in its
// own family: "07000" issued, 07001 to 07007 and 07098 refused.
TRespostaVenda LerRespostaVenda(const std::string& resposta, int sessao,
                                TipoEmissao tipo = TipoEmissao::Venda);

// The answer of a session query for session `sessao`: the stored sale answer as it
// was ("sessão|06000|…", "sessão|06010|…"), or 11000 followed by it, or 11003 for a
// session the device does not keep. The session inside must be `sessao`.
TRespostaVenda LerConsultaSessao(const std::string& resposta, int sessao,
                                 TipoEmissao tipo = TipoEmissao::Venda);

// What the request finds of its sale once the journal's open entries were settled.
struct TSituacaoVenda {
  bool Reenviar = false;            // [Sat] ReenviarVendaEnviada=S
  bool PendenteNoDiario = false;    // an entry of the sale is still open
  bool LinhaRegistrada = false;     // the row has SAT_STATUS "ENVIADA" and a key
  bool RegistradaNoDiario = false;  // a closed entry of the sale holds its recorded coupon
};

enum class TAcaoVenda {
  Recusar,          // an earlier command's outcome is unknown: send nothing
  Emitir,           // send the sale to the device
  JaRegistrada,     // the row records its coupon: send nothing
  RegistrarDeNovo,  // the row lost its record: record the journal's coupon again
};

TAcaoVenda DecidirVenda(const TSituacaoVenda& situacao);

// What a cancellation request finds of its sale, under the device lock, once the
// journal's open entries were settled.
struct TSituacaoCancelamento {
  std::string Status;             // SAT_STATUS of the row
  std::string Chave;              // SAT_CHAVE of the row
  std::string UltimaChave;        // the device's last coupon per the journal; empty: unknown
  std::chrono::seconds Idade{0};  // since the coupon's issue, by this computer's clock
};

enum class TAcaoCancelamento {
  Cancelar,       // send the cancellation
  NaoEmitida,     // the row records no issued coupon
  JaCancelada,    // the row's coupon was cancelled
  NaoEUltimo,     // the device issued another coupon since
  PrazoEsgotado,  // 30 minutes or more since the issue
};

// The device cancels only its last coupon, and within 30 minutes of its issue.
constexpr std::chrono::minutes kPrazoCancelamento{30};

TAcaoCancelamento DecidirCancelamento(const TSituacaoCancelamento& situacao);

}  // namespace tarvik::model
