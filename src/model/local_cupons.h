// Where this installation's coupon files are, seen both ways: the folder a sale row
// records for them (the Windows share the ERP's programs read) and the local file
// behind what a row records. The SAT component saves them (AD<key>.xml in "Vendas"
// beside the executable); an installation's share makes the two meet.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "model/caminho_local.h"
#include "model/configuracao.h"

namespace tarvik::model {

// Whether a recorded key (SAT_CHAVE) is an NFC-e's: 44 digits of model 65.
bool EhChaveNfce(const std::string& chave);

class TLocalCupons {
 public:
  // This computer's name, the installation root (the parent of the executable's folder),
  // [Sat] ServidorVendas and [Compartilhamentos].
  explicit TLocalCupons(const TConfiguracao& config);

  // SAT_CAMINHO for a coupon of the company of NIVEL `nivel` and CODIGO `codigo`: the
  // share of [Sat] ServidorVendas for 19/2, this computer's otherwise.
  std::string PastaRegistrada(int32_t nivel, int32_t codigo) const;

  // The local file of the coupon a row records: SAT_CAMINHO, "\AD", SAT_CHAVE, ".xml";
  // of an NFC-e: SAT_CAMINHO, "\", SAT_CHAVE, "-nfce.xml".
  std::filesystem::path Arquivo(const std::string& sat_caminho, const std::string& sat_chave) const;

  const std::filesystem::path& RaizInstalacao() const { return compartilhamentos_.RaizInstalacao; }

 private:
  TCompartilhamentos compartilhamentos_;
  std::string servidor_vendas_;
};

}  // namespace tarvik::model
