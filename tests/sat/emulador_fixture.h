// A TPdvSAT bound to the SAT emulator library, configured through its INI file in
// the test's folder, and sale inputs the emulator accepts.
#pragma once

#include <map>
#include <string>

#include "sat/sat_fixture.h"

namespace tarvik::sat::testing {

// Values the emulator's INI binds the sale inputs to.
inline constexpr char kCodigoAtivacao[] = "12345678";
inline constexpr char kCNPJSoftwareHouse[] = "12345678000195";
inline constexpr char kAssinaturaAC[] = "ASSINATURA-DE-TESTE-DO-AC";
inline constexpr char kCNPJEmitente[] = "11222333000181";
inline constexpr char kIEEmitente[] = "110042490114";

// A sale input of `itens` items of R$ 1,00 each, paid in cash; `nome` names every
// product (UTF-8).
std::string VendaDeTeste(int itens, const std::string& nome = "PRODUTO DE TESTE");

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
