// tarvik-tool gerar CODMOV [--empresa N]: the sale XML that a recorded sale would become,
// without sending it. Run in the service's folder: it reads DudezeRuduz.ini, opens the
// database as the issue does, sets the SAT component up and builds the coupon (which
// loads the configured SAT library), then prints the XML.
#include <cstdio>
#include <filesystem>
#include <optional>

#include "base/number_parse.h"
#include "model/data_module.h"
#include "model/sat.h"
#include "sat/pdv_sat.h"
#include "tool/command.h"

namespace tarvik::tool {

int RunGerar(const Args& args) {
  std::optional<int> codmov;
  std::string empresa;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--empresa" && i + 1 < args.size())
      empresa = args[++i];
    else if (!codmov)
      codmov = base::ParseInt(args[i]);
    else
      return kBadUsage;
  }
  if (!codmov) return kBadUsage;

  model::TSat sat(std::filesystem::current_path());
  model::TDataModule1& data_module = sat.CriarDataModule();
  sat.AbrirVenda(model::TPedido{*codmov, empresa, ""});
  if (data_module.IBDS_Movto.IsEmpty()) {
    std::fprintf(stderr, "venda não encontrada: %d\n", *codmov);
    return 1;
  }
  sat.AjustaPdvSat();
  const std::string venda = sat.GerarSat();
  sat.PdvSat1->DesInicializar();
  std::fwrite(venda.data(), 1, venda.size(), stdout);
  return 0;
}

}  // namespace tarvik::tool
