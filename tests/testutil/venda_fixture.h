// A TSat on the test ERP database with its data module and SAT component, working in
// a folder of its own that holds DudezeRuduz.ini (the SAT emulator as the library, the
// software house of the seed) and the IBPT table of the sales' fixtures.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "model/data_module.h"
#include "model/sat.h"
#include "sat/pdv_sat.h"
#include "testutil/paths.h"

namespace tarvik::model::testing {

inline constexpr char kCNPJSoftwareHouse[] = "16716114000172";

// The expected sale XML of a seed sale (tests/fixtures/cfe/venda-N.xml).
std::filesystem::path VendaEsperada(int32_t codmov);

// DudezeRuduz.ini for the test database; `sat_extra` lines ("Key=value\r\n") in [Sat]
// override the defaults.
std::string IniDeTeste(const std::string& sat_extra = "");

class VendaFixture : public ::testing::Test {
 protected:
  void SetUp() override;

  // Rewrites DudezeRuduz.ini with `sat_extra` lines overriding [Sat] defaults.
  void EscreverIni(const std::string& sat_extra);
  // Copies `table` to IBPTax/IBPTax.csv of the working folder.
  void UsarTabela(const std::filesystem::path& table);
  // A new TSat with its data module and SAT component, opened on sale `codmov` of
  // company `empresa` (blank: the INI's).
  void Abrir(int32_t codmov, const std::string& empresa = "");
  // Abrir, AjustaPdvSat and GerarSat: the sale XML.
  std::string Gerar(int32_t codmov, const std::string& empresa = "");

  cfe::TCFe& CFe() { return pdv->CFe(); }

  testutil::TempDir dir;
  std::unique_ptr<TSat> sat;  // owns the two below
  TDataModule1* dm = nullptr;
  sat::TPdvSAT* pdv = nullptr;
};

}  // namespace tarvik::model::testing
