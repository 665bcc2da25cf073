#include "testutil/instalacao_nfce.h"

#include "testutil/venda_fixture.h"
#include "testutil/vendas_erp.h"

namespace tarvik::model::testing {

namespace fs = std::filesystem;

void CriarEmpresaDoCertificado() { testutil::CriarEmpresaNfce(kEmpresaNfce); }

void PrepararInstalacaoNfce(const fs::path& instalacao, const fs::path& ibptax,
                            const testutil::AutorizadorNfce& autorizador, int numero_inicial) {
  const fs::path pki = testutil::pki_nfce();
  fs::create_directories(instalacao / "certificados");
  fs::copy(ibptax, instalacao / "IBPTax", fs::copy_options::recursive);
  // The blank in the file name is kept, matching the relative path written into the INI below.
  fs::copy_file(pki / "a1.pfx", instalacao / "certificados" / "empresa a1.pfx");
  testutil::write_file(
      instalacao / "DudezeRuduz.ini",
      IniDeTeste("Empresa=" + std::to_string(kEmpresaNfce) + "\r\n") +
          testutil::SecaoNfce(autorizador, "certificados/empresa a1.pfx", numero_inicial, 30));
}

}  // namespace tarvik::model::testing
