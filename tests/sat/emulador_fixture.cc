/*
 * Writes the emulator's INI file, with its state folder and fault lines, into the test folder and
 * exports its path in SAT_EMULADOR_CONFIG. The fixture starts with no faults and coupon saving on;
 * Falhas rewrites the file and the destructor unsets the variable.
 */
#include "sat/emulador_fixture.h"

#include <cstdlib>

namespace tarvik::sat::testing {

void ConfigurarEmulador(const std::filesystem::path& dir,
                        const std::map<std::string, std::string>& falhas) {
  std::string secao;
  for (const auto& [key, value] : falhas) secao += key + "=" + value + "\n";
  std::string ini = IniEmulador((dir / "estado-sat").string(), secao);
  std::filesystem::path path = dir / "sat-emulador.ini";
  testutil::write_file(path, ini);
  setenv("SAT_EMULADOR_CONFIG", path.string().c_str(), 1);
}

EmuladorFixture::EmuladorFixture() : SatFixture(SAT_EMULADOR_LIB) {
  ConfigurarEmulador(dir.path());
  sat.ConfigArquivos().SalvarCFe = true;
}

EmuladorFixture::~EmuladorFixture() { unsetenv("SAT_EMULADOR_CONFIG"); }

}  // namespace tarvik::sat::testing
