// The authority's answers: one message of a web service in, its ret... element out.
// Every check and every recorded protocol lives here; HTTP and SOAP stay in servidor.cc.
#pragma once

#include <libxml/tree.h>

#include <ctime>
#include <mutex>
#include <string>

#include "configuracao.h"
#include "esquemas.h"
#include "estado.h"

namespace autorizador {

struct TPedido {
  std::string servico;      // "NFeAutorizacao4", ...
  const xmlNode* mensagem;  // the element inside nfeDadosMsg
  std::string cnpjCliente;  // of the TLS client's certificate
  size_t tamanho = 0;       // of the whole request body
};

class TAutoridade {
 public:
  TAutoridade(TEstado& estado, const TEsquemas& esquemas) : estado_(estado), esquemas_(esquemas) {}

  // The answer element (retEnviNFe, retConsSitNFe, ...) for `pedido` under `c`; empty when
  // the service is unknown.
  std::string Atender(const TConfiguracao& c, const TPedido& pedido);

 private:
  std::string Autorizar(const TConfiguracao& c, xmlDoc* doc, const std::string& cnpjCliente,
                        time_t agora);
  std::string Consultar(const TConfiguracao& c, xmlDoc* doc, time_t agora);
  std::string Status(const TConfiguracao& c, xmlDoc* doc, time_t agora);
  std::string RegistrarEventos(const TConfiguracao& c, xmlDoc* doc, const std::string& cnpjCliente,
                               time_t agora);
  std::string Inutilizar(const TConfiguracao& c, xmlDoc* doc, const std::string& cnpjCliente,
                         time_t agora);
  std::string RetAutorizacao(const TConfiguracao& c, xmlDoc* doc, time_t agora);
  // The answer of `servico` carrying only a cStat (faults, lot-level rejections).
  std::string SoCStat(const TConfiguracao& c, const std::string& servico, int cStat,
                      const std::string& xMotivo, time_t agora);

  TEstado& estado_;
  const TEsquemas& esquemas_;
  std::mutex consultas_trava_;
  std::string ultima_consulta_;
  int consultas_iguais_ = 0;
};

// The usual xMotivo of a cStat ("" when this stand-in has none).
std::string Motivo(int cStat);

}  // namespace autorizador
