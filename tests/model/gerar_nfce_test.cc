// MontarNfce and AssinarNfce on the seed sales of the test ERP database: every note
// the schema accepts, xmlsec1 verifies, and whose totals and payments add up.
#include "model/gerar_nfce.h"

#include <gtest/gtest.h>

#include "base/date_time.h"
#include "base/exceptions.h"
#include "cfe/validador_schema.h"
#include "model/nfce_mapping.h"
#include "nfe/nfe_writer.h"
#include "testutil/paths.h"
#include "testutil/pki_nfce.h"
#include "testutil/process.h"
#include "testutil/venda_fixture.h"

namespace tarvik::model::testing {
namespace {

using base::Currency;

// Currency from double so that expected amounts read as in the sale, e.g. C(40.90).
Currency C(double v) { return Currency::FromDouble(v); }

class GerarNfceTest : public VendaFixture {
 protected:
  // Opens sale codmov for the company and builds its NFC-e with number 12345678 and issue time
  // 16/12/2026 09:30; the "2612" in the Id checked later comes from this date.
  nfe::TNFe Montar(int32_t codmov, const char* empresa) {
    Abrir(codmov, empresa);
    TNumeroNfce numero{codmov, 12345678, {}};
    numero.dhEmi.valor = base::EncodeDate(2026, 12, 16) + base::EncodeTime(9, 30, 0);
    return MontarNfce(*sat, numero);
  }
};

// One seed sale with its expected CRT, totals, payment types in order and consumer document.
struct Caso {
  int32_t codmov;
  const char* empresa;
  int CRT;
  double vNF, vDesc, vOutro, vTroco;
  std::vector<const char*> tPag;
  const char* consumidor;  // CPF or CNPJ; "" none
};

// Regime normal and Simples, with and without consumer, cash with change, card,
// cheques, discounts and additions on the sale.
const Caso kCasos[] = {
    {152, "1", 3, 40.90, 0, 0, 9.10, {"01"}, "11144477735"},
    {153, "1", 3, 90, 10, 0, 0, {"01", "03"}, ""},
    {159, "1", 3, 95, 5, 0, 0, {"01"}, ""},  // discount 10 and addition 5 netted
    {154, "1", 3, 31.93, 0, 0, 0, {"02"}, ""},
};

TEST_F(GerarNfceTest, SeedSalesBecomeValidSignedNotes) {
  TARVIK_REQUIRE_DATA("nfe/xsd/derived/nfe_v4.00.xsd");
  const auto pki = testutil::pki_nfce();
  const nfe::TCertificadoA1 a1 =
      nfe::TCertificadoA1::Carregar((pki / "a1.pfx").string(), testutil::senha_a1());
  TConfigNfce config;
  config.URLQRCode = "https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode";
  config.URLChave = "https://www.homologacao.nfce.fazenda.sp.gov.br/consulta";
  for (const Caso& caso : kCasos) {
    SCOPED_TRACE(caso.codmov);
    nfe::TNFe nota = Montar(caso.codmov, caso.empresa);
    nota.emit.CNPJ = "12345678000195";  // the test certificate's
    for (bool v2 : {false, true}) {
      config.IdCSC = v2 ? "000001" : "";
      config.CSC = v2 ? "0123456789ABCDEF0123456789ABCDEF0123" : "";
      const std::string xml = AssinarNfce(nota, config, a1);
      const cfe::ResultadoValidacao r = cfe::ValidarSchema(
          xml, (testutil::data_dir() / "nfe/xsd/derived/nfe_v4.00.xsd").string());
      EXPECT_TRUE(r.valido) << (r.mensagens.empty() ? "" : r.mensagens.front()) << "\n" << xml;
      // xmlsec1 reads from a file; --id-attr:Id infNFe makes it resolve the signed reference
      // through infNFe's Id attribute.
      testutil::write_file(dir / "nota.xml", xml);
      const testutil::CommandResult v =
          testutil::RunCommand("/usr/bin/xmlsec1",
                               {"--verify", "--id-attr:Id", "infNFe", "--trusted-pem",
                                (pki / "ac.pem").string(), (dir / "nota.xml").string()},
                               dir.path());
      EXPECT_EQ(v.status, 0) << v.output;
    }
    EXPECT_EQ(nota.emit.CRT, caso.CRT);
    const nfe::TICMSTot& t = nota.total.ICMSTot;
    EXPECT_EQ(t.vNF, C(caso.vNF));
    EXPECT_EQ(t.vDesc, C(caso.vDesc));
    EXPECT_EQ(t.vOutro, C(caso.vOutro));
    Currency itens, pagos;
    // Item net is vProd - vDesc + vOutro; their sum must equal vNF, so the note's discount and
    // addition are spread over the items.
    for (const nfe::Tdet& d : nota.det) itens += d.prod.vProd - d.prod.vDesc + d.prod.vOutro;
    EXPECT_EQ(itens, t.vNF);
    ASSERT_EQ(nota.pag.detPag.size(), caso.tPag.size());
    for (size_t i = 0; i < caso.tPag.size(); ++i) {
      EXPECT_EQ(nota.pag.detPag[i].tPag, caso.tPag[i]);
      pagos += nota.pag.detPag[i].vPag;
    }
    EXPECT_EQ(nota.pag.vTroco, C(caso.vTroco));
    EXPECT_EQ(pagos - nota.pag.vTroco, t.vNF);
    // At most one of CPF and CNPJ is filled, so their concatenation is the case's document or ""
    // when there is no consumer.
    EXPECT_EQ(nota.dest.CPF + nota.dest.CNPJ, caso.consumidor);
    if (!nota.dest.xNome.empty()) {
      // When a name is present it must be the homologation placeholder, not the customer's.
      EXPECT_EQ(nota.dest.xNome, kXNomeHomologacao);
    }
    EXPECT_EQ(nota.det[0].prod.xProd, kXProdHomologacao);
    EXPECT_EQ(nota.ide.nNF, caso.codmov);
    EXPECT_EQ(nota.infNFe.Id.substr(0, 9), "NFe352612");
  }
}

TEST_F(GerarNfceTest, ApproximateTaxAndObservationsGoToInfCpl) {
  nfe::TNFe nota = Montar(152, "1");
  // infCpl starts with the thank-you text and carries the IBPT source of the approximate tax.
  EXPECT_EQ(nota.infAdic.infCpl.rfind("Obrigado pela preferência", 0), 0u) << nota.infAdic.infCpl;
  EXPECT_NE(nota.infAdic.infCpl.find("Fonte IBPT"), std::string::npos) << nota.infAdic.infCpl;
}

// Building succeeds with empty CEP and NCM kept as they are; only the schema refuses the note.
TEST_F(GerarNfceTest, ACompanyWithoutAddressGivesANoteTheSchemaRefuses) {
  TARVIK_REQUIRE_DATA("nfe/xsd/derived/nfe_v4.00.xsd");
  // Company 3 has no CEP and its product no NCM: the mapping invents neither.
  nfe::TNFe nota = Montar(156, "3");
  EXPECT_EQ(nota.emit.enderEmit.CEP, "");
  EXPECT_EQ(nota.det[0].prod.NCM, "");
  EXPECT_EQ(nota.emit.CRT, 3);
  EXPECT_EQ(nota.total.ICMSTot.vICMS, C(2.40));
  const cfe::ResultadoValidacao r =
      cfe::ValidarSchema(nfe::TNFeW(nota).GerarNFe(),
                         (testutil::data_dir() / "nfe/xsd/derived/nfe_v4.00.xsd").string());
  EXPECT_FALSE(r.valido);
}

// Building stops with EPdvException instead of writing an item without its tax group.
TEST_F(GerarNfceTest, ATaxCodeWithoutGroupIsRefused) {
  // Sale 155's third item has CSOSN 900, for which the note has no group here.
  EXPECT_THROW(Montar(155, "2"), base::EPdvException);
}

}  // namespace
}  // namespace tarvik::model::testing
