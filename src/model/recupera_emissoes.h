// Settling the journal's open entries with the device: the coupons it issued for
// them get recorded in their sale rows, the rest are closed as not issued.
#pragma once

#include <filesystem>

#include "journal/diario.h"

namespace tarvik::db {
class TPoolSessoes;
}
namespace tarvik::sat {
class TPdvSATResposta;
}

namespace tarvik::model {

// Whether `resposta`, the device's answer to the sale command of session `sessao` (or
// its stored answer), says that it issued nothing: a refusal of that session, or
// "busy" before it ran. An unknown error, an empty or unreadable answer or another
// session's say nothing.
bool NadaEmitido(const sat::TPdvSATResposta& resposta, int sessao);

// Settles every open entry of `diario`, each in its own request objects (database
// session, data module and SAT component from the working folder `pasta`). The
// caller holds the device lock. Never raises: a failure is noted in its entry and in
// the result, which also becomes the journal's last recovery when there was anything
// to settle.
journal::TRecuperacao RecuperarEmissoes(const std::filesystem::path& pasta,
                                        db::TPoolSessoes* sessoes, journal::TDiario& diario);

}  // namespace tarvik::model
