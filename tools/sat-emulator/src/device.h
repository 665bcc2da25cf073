// The SAT device's commands. One Device serves one call: it holds the settings,
// the locked state folder and the session number of that call.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

#include "settings.h"
#include "state_folder.h"

namespace satemu {

// The largest sale or cancellation input the device takes (06005 above it).
constexpr size_t kMaxInputBytes = 1500 * 1024;

// Minutes of lockout after `wrong_attempts` wrong activation codes: 2, 4, 8 ... 4096
// at every third attempt (3, 6 ... 36), 0 between them.
int LockoutMinutes(int wrong_attempts);

class Device {
 public:
  Device(const Settings& settings, StateFolder* state, int session, time_t now);

  std::string EnviarDadosVenda(const std::string& cod, std::string_view dados);
  std::string CancelarUltimaVenda(const std::string& cod, const std::string& chave,
                                  std::string_view dados);
  std::string TesteFimAFim(const std::string& cod, std::string_view dados);
  std::string ConsultarSAT();
  std::string ConsultarStatusOperacional(const std::string& cod);
  std::string ConsultarNumeroSessao(const std::string& cod, int number);
  std::string ConsultarUltimaSessaoFiscal(const std::string& cod);
  std::string ExtrairLogs(const std::string& cod);
  std::string AtivarSAT(int subcomando, const std::string& cod, const std::string& cnpj, int cuf);
  std::string AssociarAssinatura(const std::string& cod, const std::string& cnpj_value,
                                 const std::string& assinatura);
  std::string AtualizarSoftwareSAT(const std::string& cod);
  std::string BloquearSAT(const std::string& cod);
  std::string DesbloquearSAT(const std::string& cod);
  std::string ComunicarCertificadoICPBRASIL(const std::string& cod, const std::string& cert);
  std::string ConfigurarInterfaceDeRede(const std::string& cod, std::string_view dados);
  std::string TrocarCodigoDeAtivacao(const std::string& cod, int opcao, const std::string& novo,
                                     const std::string& confirmacao);

  // Detail of the last refusal, for the device log.
  const std::string& detail() const { return detail_; }

 private:
  // Empty when the activation code is right; else the refusal (wrong code or lockout).
  std::string CheckCode(const std::string& cod, int family);
  std::string Refuse(int family, int validation_code, int item, const std::string& detail);

  const Settings& settings_;
  StateFolder* state_;
  int session_;
  time_t now_;
  std::string detail_;
};

}  // namespace satemu
