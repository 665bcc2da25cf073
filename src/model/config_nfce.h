// The NFC-e settings of DudezeRuduz.ini ([NFCe]). The web service and QR code addresses
// default to the state's for the environment; the secrets (CSC, the certificate's
// password) are kept here only to be used, never written to a log or an answer.
#pragma once

#include <filesystem>
#include <string>

namespace tarvik::base {
class IniFile;
}

namespace tarvik::model {

enum class TAmbienteNfce { Producao = 1, Homologacao = 2 };

struct TConfigNfce {
  TAmbienteNfce Ambiente = TAmbienteNfce::Homologacao;
  int Serie = 1;
  int NumeroInicial = 1;  // the first number; the sequence lives in the journal
  std::string IdCSC;      // the CSC's identifier, as configured (leading zeros kept)
  std::string CSC;
  std::string Certificado;  // the A1 certificate (PKCS#12)
  std::string SenhaCertificado;
  int UF = 35;  // cUF (IBGE)
  std::string URLAutorizacao, URLConsulta, URLStatus, URLEvento, URLInutilizacao;
  std::string ACAutoridade;  // CA file of the authority's server; blank: the system's store
  std::string URLQRCode, URLChave;
  int TempoLimite = 15;  // seconds for one call of the authority
  // The software house's contact in the note's infRespTec (its CNPJ is [Sat]
  // CNPJSoftwareHouse): ContatoRespTec, EmailRespTec, FoneRespTec; the group is left out
  // while any is blank.
  std::string ContatoRespTec, EmailRespTec, FoneRespTec;
};

// Reads [NFCe]; a key absent, blank or out of range keeps its default, and an address
// left blank takes the state's for the environment read (blank when the state's is not
// known).
TConfigNfce LerConfigNfce(const base::IniFile& ini);

// Makes the relative file paths (Certificado, ACAutoridade) start at the installation's
// folder `pasta`, whatever the current folder.
void AncorarCaminhos(TConfigNfce& config, const std::filesystem::path& pasta);

}  // namespace tarvik::model
