// The stand-in's INI (autorizador-nfce.ini), read again for every request so that a test
// can switch faults while the server runs. Relative paths start at the INI's folder.
#pragma once

#include <filesystem>
#include <map>
#include <set>
#include <string>

namespace autorizador {

struct TFalhas {
  std::set<std::string> Servicos;  // services the faults apply to (lower case); empty: all
  int AtrasoMs = 0;                // wait before answering
  int AtrasoRespostaMs = 0;        // wait after processing (recorded), before answering
  std::string ForaDoAr;            // "", "recusar" (no listener), "108" or "109"
  bool DescartarResposta = false;  // process the request, then close without answering
  int RejeitarComCStat = 0;        // answer this cStat instead of processing
  int ConsumoIndevidoApos = 0;     // 656 after this many identical consultas in a row (0: never)
  bool AplicaA(const std::string& servico) const;
};

struct TConfiguracao {
  // [Servidor]
  int Porta = 9443;
  std::filesystem::path Certificado, Chave, AC, PastaEstado, Esquemas;
  int Ambiente = 2;
  int UF = 35;
  std::string VerAplic = "SP_NFCE_PL_009_V400";
  // [QRCode]: CSC per CNPJ ("IdToken|CSC"), and the addresses (blank: not checked)
  std::map<std::string, std::pair<std::string, std::string>> CSC;
  std::string URLQRCode, URLChave;
  // [Prazos]
  int ToleranciaMinutos = 5;  // dhEmi vs the clock
  int CancelamentoMinutos = 30;
  int ContingenciaHoras = 24;
  long long DeslocamentoRelogio = 0;  // seconds added to the machine's clock
  // [Denegacao]
  std::set<std::string> EmitentesIrregulares, DestinatariosIrregulares;
  TFalhas Falhas;
};

// Throws std::runtime_error when the file cannot be read.
TConfiguracao LerConfiguracao(const std::filesystem::path& arquivo);

}  // namespace autorizador
