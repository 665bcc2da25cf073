#include "model/credenciais_sat.h"

#include "model/data_module.h"
#include "model/sat.h"

namespace tarvik::model {

TCredenciaisSat LerCredenciaisSat(const std::filesystem::path& pasta) {
  TSat sat(pasta);
  TDataModule1& data_module = sat.CriarDataModule();
  sat.AbrirVenda(TPedido{});  // the parameter and company rows; no sale has code 0
  return {data_module.PdvSAT1GetcodigoDeAtivacao(), data_module.PdvSAT1GetsignAC()};
}

}  // namespace tarvik::model
