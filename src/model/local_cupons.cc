#include "model/local_cupons.h"

#include "platform/computer_name.h"
#include "platform/executable_path.h"

namespace tarvik::model {

TLocalCupons::TLocalCupons(const TConfiguracao& config)
    : compartilhamentos_{platform::ComputerName(),
                         platform::ExecutablePath().parent_path().parent_path(),
                         config.Compartilhamentos},
      servidor_vendas_(config.Sat.ServidorVendas) {}

std::string TLocalCupons::PastaRegistrada(int32_t nivel, int32_t codigo) const {
  if (nivel == 19 && codigo == 2) return "\\\\" + servidor_vendas_ + "\\ZEL\\TARVIK\\Vendas";
  return "\\\\" + compartilhamentos_.Computador + "\\ZEL\\LUDRA\\Vendas";
}

std::filesystem::path TLocalCupons::Arquivo(const std::string& sat_caminho,
                                            const std::string& sat_chave) const {
  return CaminhoLocal(sat_caminho + "\\AD" + sat_chave + ".xml", compartilhamentos_);
}

}  // namespace tarvik::model
