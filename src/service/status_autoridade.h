// The NFC-e authority's service status (NFeStatusServico4) for the health report, asked
// at most once a minute: monitoring polls the report far more often than that, and the
// authority blocks a CNPJ that asks too often.
#pragma once

#include <chrono>
#include <mutex>
#include <nlohmann/json.hpp>

#include "model/config_nfce.h"

namespace tarvik::service {

class TStatusAutoridade {
 public:
  explicit TStatusAutoridade(std::chrono::seconds validade = std::chrono::seconds(60))
      : validade_(validade) {}

  // {"Ok", "cStat", "xMotivo", "Momento"} or {"Ok": false, "Erro"}: the last answer while
  // it is younger than the validity, else a new one. Never raises.
  nlohmann::ordered_json Consultar(const model::TConfigNfce& config);

 private:
  std::chrono::seconds validade_;
  std::mutex trava_;
  std::chrono::steady_clock::time_point quando_{};
  nlohmann::ordered_json ultimo_;
};

}  // namespace tarvik::service
