// The exactly-once decisions of an issue, as pure functions: what a device answer says
// of a sale command, and what a request does with a sale given its row and journal.
#pragma once

#include <string>

namespace tarvik::model {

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
// counts only when it names `sessao`.
TRespostaVenda LerRespostaVenda(const std::string& resposta, int sessao);

// The answer of a session query for session `sessao`: the stored sale answer as it
// was ("sessão|06000|…", "sessão|06010|…"), or 11000 followed by it, or 11003 for a
// session the device does not keep. The session inside must be `sessao`.
TRespostaVenda LerConsultaSessao(const std::string& resposta, int sessao);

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

}  // namespace tarvik::model
