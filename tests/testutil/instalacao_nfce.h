// An installation folder for the NFC-e tools against the stand-in authority: the seed's
// company with the CNPJ of the tests' A1 certificate, and a DudezeRuduz.ini whose [NFCe]
// names the stand-in's services.
#pragma once

#include <filesystem>

#include "testutil/autorizador_nfce.h"

namespace tarvik::model::testing {

// A copy of the seed's company 1 with the CNPJ of the tests' A1 certificate, so that the
// other tests keep company 1 as the seed has it.
inline constexpr int kEmpresaNfce = 65;
void CriarEmpresaDoCertificado();

// Fills `instalacao` (created): the A1 as "certificados/empresa a1.pfx", the IBPT folder
// copied from `ibptax`, and DudezeRuduz.ini for company kEmpresaNfce with relative paths
// (the installation's, not the current folder's), values quoted as Windows tools write
// them, and every address of `autorizador`; the journal is the INI's default.
void PrepararInstalacaoNfce(const std::filesystem::path& instalacao,
                            const std::filesystem::path& ibptax,
                            const testutil::AutorizadorNfce& autorizador, int numero_inicial);

}  // namespace tarvik::model::testing
