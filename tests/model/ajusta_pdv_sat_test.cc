// AjustaPdvSat: the SAT component's settings from DudezeRuduz.ini and the company row.
#include <gtest/gtest.h>

#include "base/exceptions.h"
#include "sat/erro.h"
#include "testutil/venda_fixture.h"

namespace tarvik::model::testing {
namespace {

using namespace cfe;

class AjustaPdvSatTest : public VendaFixture {
 protected:
  sat::TPdvSAT& Ajustar(const std::string& sat_extra, const std::string& empresa = "") {
    EscreverIni(sat_extra);
    Abrir(152, empresa);
    sat->AjustaPdvSat();
    return *pdv;
  }
};

// With no extra settings the device gets fixed values: the cdecl dynamic model, the emulator
// library, a log in the installation folder and cash register 1. Its registration numbers come
// from the company row with the punctuation removed.
TEST_F(AjustaPdvSatTest, FixedSettingsAndTheCompanysRegistrationDigits) {
  sat::TPdvSAT& pdv = Ajustar("");
  EXPECT_EQ(pdv.Modelo(), sat::TPdvSATModelo::satDinamico_cdecl);
  EXPECT_EQ(pdv.NomeDLL(), SAT_EMULADOR_LIB);
  EXPECT_EQ(pdv.ArqLOG, (dir / "PdvSAT.log").string());
  const sat::TPdvSATConfig& c = pdv.Config();
  EXPECT_EQ(c.ide_numeroCaixa, 1);
  EXPECT_EQ(c.ide_tpAmb, taProducao);
  EXPECT_EQ(c.ide_CNPJ, kCNPJSoftwareHouse);
  EXPECT_EQ(c.emit_CNPJ, "61099008000141");  // stored as 61.099.008/0001-41
  EXPECT_EQ(c.emit_IE, "111111110110");
  EXPECT_EQ(c.emit_IM, "1234567");
  EXPECT_EQ(c.emit_cRegTrib, RTRegimeNormal);  // FLG_SIMPLES "N"
  EXPECT_EQ(c.emit_cRegTribISSQN, RTISSNenhum);
  EXPECT_EQ(c.emit_indRatISSQN, irNao);
  EXPECT_EQ(c.PaginaDeCodigo, 0);
  EXPECT_FALSE(c.EhUTF8());
  EXPECT_DOUBLE_EQ(c.infCFe_versaoDadosEnt, 0.07);
  EXPECT_TRUE(pdv.ConfigArquivos().SalvarCFe);
}

// FLG_SIMPLES is compared case-sensitively: company 2's "S" gives Simples Nacional, but company
// 3's lower-case "s" falls back to the normal regime, the same as "N".
TEST_F(AjustaPdvSatTest, RegimeIsSimplesOnlyForAnUpperCaseS) {
  EXPECT_EQ(Ajustar("", "2").Config().emit_cRegTrib, RTSimplesNacional);  // "S"
  EXPECT_EQ(Ajustar("", "3").Config().emit_cRegTrib, RTRegimeNormal);     // "s"
  // pdv still holds what the preceding Ajustar call set up, which is company 3, so its municipal
  // registration "98.765" shows up here with the dot dropped.
  EXPECT_EQ(pdv->Config().emit_IM, "98765");                              // "98.765"
  EXPECT_EQ(Ajustar("", "2").Config().emit_IM, "");                       // empty column
}

// A Dll2 made only of spaces counts as blank and keeps the emulator library. Any other value
// replaces the library name word for word.
TEST_F(AjustaPdvSatTest, TheSecondLibraryWinsUnlessBlank) {
  EXPECT_EQ(Ajustar("Dll2=   \r\n").NomeDLL(), SAT_EMULADOR_LIB);
  EXPECT_EQ(Ajustar("Dll2=/opt/sat/libsat2.so\r\n").NomeDLL(), "/opt/sat/libsat2.so");
}

TEST_F(AjustaPdvSatTest, ModelNumbers) {
  EXPECT_EQ(Ajustar("Modelo=2\r\n").Modelo(), sat::TPdvSATModelo::satDinamico_stdcall);
  // Spaces around the number are tolerated: " 0" still parses and selects the none model.
  EXPECT_EQ(Ajustar("Modelo= 0\r\n").Modelo(), sat::TPdvSATModelo::satNenhum);
  // Model 3 needs an integrator component, which this system never creates.
  EscreverIni("Modelo=3\r\n");
  Abrir(152);
  // Model 3 parses as a number but is refused with the device's own error, not a conversion error.
  EXPECT_THROW(sat->AjustaPdvSat(), sat::EPdvSATErro);
  // An empty value, a word and a decimal all fail integer conversion, and AjustaPdvSat lets
  // base::EConvertError through unchanged.
  for (const char* modelo : {"Modelo=\r\n", "Modelo=um\r\n", "Modelo=1.0\r\n"}) {
    EscreverIni(modelo);
    Abrir(152);
    EXPECT_THROW(sat->AjustaPdvSat(), base::EConvertError) << modelo;
  }
}

}  // namespace
}  // namespace tarvik::model::testing
