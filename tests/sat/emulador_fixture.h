// A TPdvSAT bound to the SAT emulator library, configured through its INI file in
// the test's folder, and sale inputs the emulator accepts.
#pragma once

#include <map>
#include <string>

#include "sat/sat_fixture.h"
#include "sat/venda_de_teste.h"

namespace tarvik::sat::testing {

// Writes the emulator's INI (state folder and faults under `dir`) and points
// SAT_EMULADOR_CONFIG at it.
void ConfigurarEmulador(const std::filesystem::path& dir,
                        const std::map<std::string, std::string>& falhas = {});

class EmuladorFixture : public SatFixture {
 protected:
  EmuladorFixture();
  ~EmuladorFixture() override;
  void Falhas(const std::map<std::string, std::string>& falhas) { ConfigurarEmulador(dir.path(), falhas); }
};

}  // namespace tarvik::sat::testing
