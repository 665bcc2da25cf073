/*
 * Sale-test helpers: each test's folder gets the INI from IniDeTeste and a copied IBPT table
 * before Abrir builds a TSat on that folder.
 */
#include "testutil/venda_fixture.h"

#include "testutil/firebird.h"

namespace tarvik::model::testing {

std::filesystem::path VendaEsperada(int32_t codmov) {
  return testutil::fixtures_dir() / "cfe" / ("venda-" + std::to_string(codmov) + ".xml");
}

std::string IniDeTeste(const std::string& sat_extra) {
  // The first occurrence of a key wins: the extra lines go first.
  return testutil::TestFirebird()->IniSection() + "[Sat]\r\n" + sat_extra +
         "Modelo=1\r\nDll=" SAT_EMULADOR_LIB "\r\nProcesso=N\r\nEmpresa=1\r\nCNPJSoftwareHouse=" +
         kCNPJSoftwareHouse + "\r\n";
}

void VendaFixture::SetUp() {
  TARVIK_REQUIRE_FIREBIRD();
  EscreverIni("");
  UsarTabela(testutil::fixtures_dir() / "ibpt_vendas.csv");
}

void VendaFixture::EscreverIni(const std::string& sat_extra) {
  testutil::write_file(dir / "DudezeRuduz.ini", IniDeTeste(sat_extra));
}

void VendaFixture::UsarTabela(const std::filesystem::path& table) {
  std::filesystem::create_directories(dir / "IBPTax");
  // overwrite_existing lets a test call UsarTabela again, after SetUp, to swap the table.
  std::filesystem::copy_file(table, dir / "IBPTax" / "IBPTax.csv",
                             std::filesystem::copy_options::overwrite_existing);
}

void VendaFixture::Abrir(int32_t codmov, const std::string& empresa) {
  // The previous TSat is destroyed before the new one is built; dm and pdv are then re-pointed
  // into the new one, since the old pointers die with it.
  sat.reset();
  sat = std::make_unique<TSat>(dir.path());
  dm = &sat->CriarDataModule();
  pdv = sat->PdvSat1;
  sat->AbrirVenda(TPedido{codmov, empresa});
}

std::string VendaFixture::Gerar(int32_t codmov, const std::string& empresa) {
  Abrir(codmov, empresa);
  sat->AjustaPdvSat();
  return sat->GerarSat();
}

}  // namespace tarvik::model::testing
