// Settling the journal's open entries with the device: the coupons it issued for
// them get recorded in their sale rows, the rest are closed as not issued; and the
// customers' mails still owed for recorded coupons.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>

#include "journal/diario.h"
#include "model/ambiente.h"

namespace tarvik::model {

// Settles every open entry of `diario`, each in its own request objects (database
// session, data module and SAT component from the working folder `pasta`, in
// `ambiente`). The
// caller holds the device lock. Never raises: a failure is noted in its entry and in
// the result, which also becomes the journal's last recovery when there was anything
// to settle.
journal::TRecuperacao RecuperarEmissoes(const std::filesystem::path& pasta,
                                        const TAmbiente& ambiente, journal::TDiario& diario);
// The same for the open entries of sale `codmov` only.
journal::TRecuperacao RecuperarEmissoes(const std::filesystem::path& pasta,
                                        const TAmbiente& ambiente, journal::TDiario& diario,
                                        int32_t codmov);

// Transmits the NFC-e notes issued offline that wait for the authority (see
// TSat::TransmitirNfce). Needs no device. Never raises: a failure is noted in its entry.
// The result: how many are still waiting.
int TransmitirContingencias(const std::filesystem::path& pasta, const TAmbiente& ambiente,
                            journal::TDiario& diario);

// Sends the mails still owed for recorded coupons whose entry has not changed for
// `intervalo` (a request may be sending it now) and that were issued within the last
// day. Needs no device. Never raises: a failure is noted in its entry.
void EnviarEmailsDevidos(const std::filesystem::path& pasta, const TAmbiente& ambiente,
                         journal::TDiario& diario, std::chrono::seconds intervalo);

}  // namespace tarvik::model
