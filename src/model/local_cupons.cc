/*
 * Converts between the share folder a sale row records and the local coupon file. PastaRegistrada
 * gives the folder written to SAT_CAMINHO, and Arquivo turns a recorded folder and key back into a
 * local path through CaminhoLocal with the shares read at construction.
 */
#include "model/local_cupons.h"

#include "platform/computer_name.h"
#include "platform/executable_path.h"

namespace tarvik::model {

TLocalCupons::TLocalCupons(const TConfiguracao& config)
    : compartilhamentos_{platform::ComputerName(),
                         platform::ExecutablePath().parent_path().parent_path(),
                         config.Compartilhamentos},
      servidor_vendas_(config.Sat.ServidorVendas) {}

bool EhChaveNfce(const std::string& chave) {
  return chave.size() == 44 && chave.find_first_not_of("0123456789") == std::string::npos &&
         chave.compare(20, 2, "65") == 0;
}

std::string TLocalCupons::PastaRegistrada(int32_t nivel, int32_t codigo) const {
  if (nivel == 19 && codigo == 2) return "\\\\" + servidor_vendas_ + "\\ZEL\\TARVIK\\Vendas";
  return "\\\\" + compartilhamentos_.Computador + "\\ZEL\\LUDRA\\Vendas";
}

std::filesystem::path TLocalCupons::Arquivo(const std::string& sat_caminho,
                                            const std::string& sat_chave) const {
  // An NFC-e's key is its 44 digits; a coupon's begins with "CFe".
  if (EhChaveNfce(sat_chave))
    return CaminhoLocal(sat_caminho + "\\" + sat_chave + "-nfce.xml", compartilhamentos_);
  // Any other key, including one of a different length, is treated as a coupon's.
  return CaminhoLocal(sat_caminho + "\\AD" + sat_chave + ".xml", compartilhamentos_);
}

}  // namespace tarvik::model
