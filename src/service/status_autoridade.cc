/*
 * Caches the authority's status answer under a mutex and asks anew only once the cached answer is
 * older than the validity. Every outcome, failures included, is stamped with its moment and
 * cached.
 */
#include "service/status_autoridade.h"

#include "base/date_time.h"
#include "nfe/cliente_autoridade.h"

namespace tarvik::service {

nlohmann::ordered_json TStatusAutoridade::Consultar(const model::TConfigNfce& config) {
  // One caller asks; the others wait for its answer rather than ask too.
  std::lock_guard<std::mutex> trava(trava_);
  const auto agora = std::chrono::steady_clock::now();
  // A null cache means there is no answer yet, so the first call always asks.
  if (!ultimo_.is_null() && agora - quando_ < validade_) return ultimo_;
  nlohmann::ordered_json json;
  try {
    nfe::TClienteAutoridade cliente(config);
    const nfe::TResultado<nfe::TRetConsStatServ> r = cliente.Status();
    if (r.Ok()) {
      // Only cStat 107 counts as Ok; any other code is still reported with its reason.
      json = {{"Ok", r.retorno.cStat == 107},
              {"cStat", r.retorno.cStat},
              {"xMotivo", r.retorno.xMotivo}};
    } else {
      json = {{"Ok", false}, {"Erro", std::string(nfe::TextoDesfecho(r.desfecho)) + ": " + r.erro}};
    }
  } catch (const std::exception& erro) {
    json = {{"Ok", false}, {"Erro", erro.what()}};
  }
  json["Momento"] = base::FormatDateTime("yyyy-mm-dd hh:nn:ss", base::Now());
  ultimo_ = json;
  quando_ = agora;
  return json;
}

}  // namespace tarvik::service
