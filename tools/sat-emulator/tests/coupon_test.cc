// The coupons the emulator issues, checked with outside tools: the full-coupon
// schemas, xmlsec1 for the XML signature, OpenSSL for the QR-code signature, and
// the real coupon a derived sale input came from.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "emulator_fixture.h"
#include "xml_document.h"

namespace satemu::test {
namespace {

namespace fs = std::filesystem;

// The full-coupon schema wants obsFisco inside infAdic; 0.08 devices write it after.
std::string WithObsFiscoInInfAdic(std::string coupon) {
  // Moves everything from the first "<obsFisco " up to "</infCFe>" into the end of infAdic. A
  // coupon without obsFisco is returned unchanged.
  size_t obs = coupon.find("<obsFisco ");
  if (obs == std::string::npos) return coupon;
  size_t end = coupon.find("</infCFe>", obs);
  std::string observations = coupon.substr(obs, end - obs);
  coupon.erase(obs, end - obs);
  size_t close = coupon.find("</infAdic>");
  if (close != std::string::npos) {
    coupon.insert(close, observations);
  } else {
    // When there is no infAdic, one is created just before </infCFe> to hold the observations.
    coupon.insert(coupon.find("</infCFe>"), "<infAdic>" + observations + "</infAdic>");
  }
  return coupon;
}

// Returns "" when the document parses and validates. Otherwise it returns the parse or schema
// message.
std::string SchemaErrors(const std::string& document, const fs::path& xsd) {
  std::string error;
  std::unique_ptr<XmlDocument> parsed = XmlDocument::Parse(document, &error);
  if (!parsed) return error;
  return ValidateWithSchema(*parsed, xsd.string(), &error) ? "" : error;
}

// A batch as the device sends it to the tax authority; `move_obs_fisco` for 0.08 coupons.
std::string SaleBatch(const std::string& coupon, bool move_obs_fisco = true) {
  // The batch fields are fixed values, so only the coupon varies between calls.
  return "<envCFe versao=\"0.06\"><tpAmb>2</tpAmb><idLote>1</idLote><cUF>35</cUF><LoteCFe>" +
         (move_obs_fisco ? WithObsFiscoInInfAdic(coupon) : coupon) +
         "</LoteCFe><nSeg>1</nSeg><dhEnvio>20241228083257</dhEnvio>"
         "<nserieSAT>900000001</nserieSAT></envCFe>";
}

// Here cUF comes after the coupon, while in the sale batch it comes before LoteCFe.
std::string CancellationBatch(const std::string& coupon) {
  return "<cancCFe versao=\"0.06\"><tpAmb>2</tpAmb><idLote>1</idLote><LoteCFeCanc>" + coupon +
         "</LoteCFeCanc><cUF>35</cUF><nSeg>1</nSeg><dhEnvio>20241228083257</dhEnvio>"
         "<nserieSAT>900000001</nserieSAT></cancCFe>";
}

// Exit status 0 means the xmlsec1 command ran.
bool HaveXmlsec() { return std::system("xmlsec1 --version >/dev/null 2>&1") == 0; }

// xmlsec1 checks the digest over the canonical infCFe and the RSA-SHA256 signature.
bool XmlsecVerifies(const Emulator& emulator, const std::string& coupon) {
  // The coupon is written beside the emulator's files. --id-attr:Id infCFe lets the signature's
  // reference find infCFe by its Id attribute, and only the emulator's certificate is trusted.
  fs::path file = emulator.dir() / "verificar.xml";
  WriteFile(file, coupon);
  std::string command = "xmlsec1 --verify --id-attr:Id infCFe --trusted-pem '" +
                        (emulator.state_dir() / "certificado.pem").string() + "' '" +
                        file.string() + "' >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

bool QrSignatureVerifies(const Emulator& emulator, const std::string& data,
                         const std::string& signature_base64) {
  // Returns false when the certificate file is missing or cannot be read as PEM.
  FILE* file = std::fopen((emulator.state_dir() / "certificado.pem").c_str(), "rb");
  if (!file) return false;
  X509* cert = PEM_read_X509(file, nullptr, nullptr, nullptr);
  std::fclose(file);
  if (!cert) return false;
  EVP_PKEY* key = X509_get_pubkey(cert);
  std::string signature = DecodeBase64(signature_base64);
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  // Checks an RSA SHA-256 signature over the exact bytes of data, with the certificate's public
  // key.
  bool ok = EVP_DigestVerifyInit(ctx, nullptr, EVP_sha256(), nullptr, key) == 1 &&
            EVP_DigestVerify(ctx, reinterpret_cast<const unsigned char*>(signature.data()),
                             signature.size(), reinterpret_cast<const unsigned char*>(data.data()),
                             data.size()) == 1;
  EVP_MD_CTX_free(ctx);
  // X509_get_pubkey hands out its own reference, which is freed apart from the certificate.
  EVP_PKEY_free(key);
  X509_free(cert);
  return ok;
}

SaleInput RichSale() {
  SaleInput sale;
  // The escaped & and < check that the dest text passes through as XML.
  sale.dest = "<CPF>52998224725</CPF><xNome>CONSUMIDOR &amp; CIA &lt;TESTE&gt;</xNome>";
  // The first item's 6.90 equals 2 × 3.50 − 0.10. The second item is a raw ISSQN service item, and
  // the third carries an obsFiscoDet.
  sale.items = {
      Item("2.0000", "3.50", "<vDesc>0.10</vDesc>", "6.90"),
      "<prod><cProd>S1</cProd><xProd>SERVICO</xProd><NCM>99</NCM><CFOP>5933</CFOP><uCom>UN</uCom>"
      "<qCom>1.0000</qCom><vUnCom>20.00</vUnCom><indRegra>A</indRegra></prod><imposto>"
      "<ISSQN><vDeducISSQN>0.00</vDeducISSQN><vAliq>005.00</vAliq><cMunFG>3550308</cMunFG>"
      "<cNatOp>01</cNatOp><indIncFisc>2</indIncFisc></ISSQN>"
      "<PIS><PISNT><CST>04</CST></PISNT></PIS><COFINS><COFINSOutr><CST>99</CST>"
      "<qBCProd>1.0000</qBCProd><vAliqProd>0.1000</vAliqProd></COFINSOutr></COFINS></imposto>"
      "<infAdProd>servico prestado</infAdProd>",
      Item("1.0000", "9.99",
           "<obsFiscoDet xCampoDet=\"Cod. CEST\"><xTextoDet>0100100"
           "</xTextoDet></obsFiscoDet>",
           "9.99")};
  // Puts cEAN before xProd in the first item.
  sale.items[0].insert(sale.items[0].find("<xProd>"), "<cEAN>7891000315507</cEAN>");
  std::string& third = sale.items[2];
  // The third item gets a PISST group before COFINS and a COFINSST group at the end of imposto.
  third.insert(third.find("<COFINS>"), "<PISST><qBCProd>2.0000</qBCProd>"
                                       "<vAliqProd>0.1234</vAliqProd></PISST>");
  third.insert(third.find("</imposto>"), "<COFINSST><vBC>9.99</vBC><pCOFINS>0.0300</pCOFINS>"
                                         "</COFINSST>");
  sale.emit =
      "<CNPJ>11222333000181</CNPJ><IE>110042490114</IE><IM>12345</IM>"
      "<indRatISSQN>S</indRatISSQN>";
  sale.total =
      "<DescAcrEntr><vDescSubtot>1.00</vDescSubtot></DescAcrEntr>"
      "<vCFeLei12741>3.21</vCFeLei12741>";
  // Two payment groups, one with cAdmC, adding up to 60.00.
  sale.payments = {"<cMP>03</cMP><vMP>10.00</vMP><cAdmC>001</cAdmC>",
                   "<cMP>01</cMP><vMP>50.00</vMP>"};
  // The runs of spaces and the non-ASCII letter test how the text is carried into the coupon.
  sale.inf_adic = "<infCpl>Obrigado   pela preferência</infCpl>";
  return sale;
}

TEST(Coupon, ValidatesAgainstTheFullCouponSchema) {
  SATEMU_REQUIRE_DATA("xsd/deanchored/20150203_CfeRecepcaoValidador_0006.xsd");
  fs::path xsd = DataDir() / "xsd/deanchored/20150203_CfeRecepcaoValidador_0006.xsd";
  Emulator emulator;
  SaleInput plain;
  plain.items = {Item("1.0000", "5.00")};
  // Both the minimal sale and the rich sale must validate.
  for (const SaleInput& sale : {plain, RichSale()}) {
    std::vector<std::string> fields = Fields(emulator.EnviarDadosVenda(1, sale.xml()));
    ASSERT_EQ(fields.at(1), "06000") << ::testing::PrintToString(fields);
    std::string coupon = DecodeBase64(fields[6]);
    EXPECT_EQ(SchemaErrors(SaleBatch(coupon), xsd), "") << coupon;
  }
  // Substitution groups: 2.0000 x 0.1234 = 0.2468 and 9.99 x 0.03 = 0.2997.
  std::string rich = DecodeBase64(Fields(emulator.EnviarDadosVenda(4, RichSale().xml())).at(6));
  // 0.2468 rounds to 0.25 and 0.2997 rounds to 0.30, at two decimal places.
  EXPECT_EQ(ElementText(rich, "vPISST"), "0.25");
  EXPECT_EQ(ElementText(rich, "vCOFINSST"), "0.30");
  // Layout 0.07 writes obsFisco inside infAdic, where the schema wants it.
  emulator.Set("Equipamento", "VersaoLayout", "0.07");
  std::vector<std::string> old = Fields(emulator.EnviarDadosVenda(3, RichSale().xml()));
  ASSERT_EQ(old.at(1), "06000");
  std::string coupon07 = DecodeBase64(old[6]);
  EXPECT_NE(coupon07.find("<obsFisco xCampo=\"06.07.05.04\"><xTexto>Comete crime quem sonega"
                          "</xTexto></obsFisco></infAdic>"),
            std::string::npos);
  // false: the layout 0.07 coupon already has obsFisco where the schema wants it.
  EXPECT_EQ(SchemaErrors(SaleBatch(coupon07, false), xsd), "") << coupon07;
  // Later sales in this test use layout 0.08 again.
  emulator.Set("Equipamento", "VersaoLayout", "0.08");

  // The check can fail: a coupon without its computed vItem does not validate.
  std::string broken = DecodeBase64(Fields(emulator.EnviarDadosVenda(2, plain.xml()))[6]);
  size_t at = broken.find("<vItem>");
  // Cuts from "<vItem>" through the end of "</vItem>", which is 8 characters long, removing the
  // whole element.
  broken.erase(at, broken.find("</vItem>") + 8 - at);
  EXPECT_NE(SchemaErrors(SaleBatch(broken), xsd), "");
}

TEST(Coupon, SaleInputSchemaCanBeRequired) {
  SATEMU_REQUIRE_DATA("xsd/deanchored/emissao_cfe_0008.xsd");
  Emulator emulator;
  emulator.Set("Equipamento", "EsquemaVenda",
               (DataDir() / "xsd/deanchored/emissao_cfe_0008.xsd").string());
  EXPECT_EQ(Fields(emulator.EnviarDadosVenda(1, RichSale().xml())).at(1), "06000");
  SaleInput out_of_order = RichSale();
  // An empty imposto placed before prod breaks the element order that the required sale schema
  // expects.
  out_of_order.items[0] = "<imposto/>" + out_of_order.items[0];
  std::vector<std::string> fields = Fields(emulator.EnviarDadosVenda(2, out_of_order.xml()));
  EXPECT_EQ(fields.at(1), "06010");
  EXPECT_EQ(fields.at(2), "1999");
}

TEST(Coupon, SignaturesVerifyAgainstTheCertificate) {
  if (!HaveXmlsec()) {
    // Under CI, a missing xmlsec1 fails the test instead of skipping it.
    if (InCi()) FAIL() << "xmlsec1 missing under CI";
    GTEST_SKIP() << "xmlsec1 not installed";
  }
  Emulator emulator;
  std::vector<std::string> fields = Fields(emulator.EnviarDadosVenda(1, RichSale().xml()));
  ASSERT_EQ(fields.at(1), "06000");
  std::string coupon = DecodeBase64(fields[6]);
  EXPECT_TRUE(XmlsecVerifies(emulator, coupon));

  std::string key = fields[8].substr(3);
  // The QR text is the key without its three-character prefix, then fields 7, 9 and 10, separated
  // by '|'.
  std::string qr = key + "|" + fields[7] + "|" + fields[9] + "|" + fields[10];
  EXPECT_EQ(fields[10], "52998224725");
  EXPECT_EQ(fields[11], ElementText(coupon, "assinaturaQRCODE"));
  // 344 Base64 characters encode 256 bytes, because 4 × ceil(256 ÷ 3) = 344.
  EXPECT_EQ(fields[11].size(), 344u);
  EXPECT_TRUE(QrSignatureVerifies(emulator, qr, fields[11]));
  // One extra character in the signed text must make verification fail.
  EXPECT_FALSE(QrSignatureVerifies(emulator, qr + "0", fields[11]));

  std::string tampered = coupon;
  // Replaces the tag and the first character of the total with "<vCFe>1", changing the signed
  // value.
  tampered.replace(tampered.find("<vCFe>"), 7, "<vCFe>1");
  EXPECT_FALSE(XmlsecVerifies(emulator, tampered));

  // The cancellation coupon is signed the same way and validates too.
  std::string cancel = "<CFeCanc><infCFe chCanc=\"" + fields[8] + "\"><ide><CNPJ>" +
                       Emulator::kSoftwareHouse + "</CNPJ><signAC>" + Emulator::kSignAC +
                       "</signAC><numeroCaixa>001</numeroCaixa></ide><emit/><dest/><total/>"
                       "</infCFe></CFeCanc>";
  // The key from field 8 names the coupon to cancel.
  std::vector<std::string> canceled = Fields(emulator.CancelarUltimaVenda(2, fields[8], cancel));
  ASSERT_EQ(canceled.at(1), "07000") << ::testing::PrintToString(canceled);
  std::string cancellation = DecodeBase64(canceled[6]);
  EXPECT_TRUE(XmlsecVerifies(emulator, cancellation));
  EXPECT_TRUE(QrSignatureVerifies(
      emulator, canceled[8].substr(3) + "|" + canceled[7] + "|" + canceled[9] + "|" + canceled[10],
      canceled[11]));
  fs::path xsd = DataDir() / "xsd/deanchored/CfeCancelamento_0006ER2114_V1.1.xsd";
  // The cancellation schema is checked only when its file is present.
  if (fs::exists(xsd)) {
    EXPECT_EQ(SchemaErrors(CancellationBatch(cancellation), xsd), "") << cancellation;
  }
}

TEST(Coupon, KeyPairIsMadeOnFirstUseAndNamesTheEmulator) {
  Emulator emulator(false);
  // At the start, the folder has no certificate file.
  EXPECT_FALSE(fs::exists(emulator.state_dir() / "certificado.pem"));
  EXPECT_EQ(Fields(emulator.ConsultarSAT(1)).at(1), "08000");
  SaleInput sale;
  sale.items = {Item("1.0000", "5.00")};
  std::vector<std::string> fields = Fields(emulator.EnviarDadosVenda(2, sale.xml()));
  ASSERT_EQ(fields.at(1), "06000");
  FILE* file = std::fopen((emulator.state_dir() / "certificado.pem").c_str(), "rb");
  ASSERT_NE(file, nullptr);
  X509* cert = PEM_read_X509(file, nullptr, nullptr, nullptr);
  std::fclose(file);
  ASSERT_NE(cert, nullptr);
  char subject[256];
  X509_NAME_oneline(X509_get_subject_name(cert), subject, sizeof subject);
  char issuer[256];
  X509_NAME_oneline(X509_get_issuer_name(cert), issuer, sizeof issuer);
  X509_free(cert);
  EXPECT_NE(std::string(subject).find("CN=EMULADOR SAT:11222333000181"), std::string::npos)
      << subject;
  EXPECT_NE(std::string(subject).find("serialNumber=900000001"), std::string::npos) << subject;
  // The issuer name equals the subject name, so the certificate names itself as its issuer.
  EXPECT_STREQ(subject, issuer);
  // The coupon carries that certificate.
  std::string coupon = DecodeBase64(fields[6]);
  std::string pem = ReadFile(emulator.state_dir() / "certificado.pem");
  std::string body;
  // Drops the BEGIN line and the END marker and joins the Base64 lines, the form the coupon's
  // X509Certificate holds.
  for (char c : pem.substr(pem.find('\n') + 1, pem.find("-----END") - pem.find('\n') - 1)) {
    if (c != '\n') body += c;
  }
  EXPECT_EQ(ElementText(coupon, "X509Certificate"), body);
}

TEST(Coupon, DerivedSaleGivesTheRealCouponsValues) {
  const std::string real_name = "cfe-samples/CFe35241260892858000130590014453640106945747522.xml";
  const std::string input_name =
      "cfe-samples/derived/input-from-CFe35241260892858000130590014453640106945747522.xml";
  SATEMU_REQUIRE_DATA(real_name);
  SATEMU_REQUIRE_DATA(input_name);
  std::string real = ReadFile(DataDir() / real_name);
  std::string input = ReadFile(DataDir() / input_name);
  Emulator emulator;
  // The emulator takes the identity from the sample files, so the issued coupon can match the real
  // coupon's values.
  emulator.Set("Vinculacao", "CNPJSoftwareHouse", ElementText(input, "CNPJ"));
  emulator.Set("Vinculacao", "AssinaturaAC", ElementText(input, "signAC"));
  // The search starts at <emit> because an earlier CNPJ appears under ide.
  emulator.Set("Emitente", "CNPJ", ElementText(real, "CNPJ", real.find("<emit>")));
  emulator.Set("Emitente", "IE", ElementText(real, "IE"));
  emulator.Set("Equipamento", "NumeroSerie", ElementText(real, "nserieSAT"));

  std::vector<std::string> fields = Fields(emulator.EnviarDadosVenda(1, input));
  ASSERT_EQ(fields.at(1), "06000") << ::testing::PrintToString(fields);
  std::string issued = DecodeBase64(fields[6]);
  // Every occurrence of each value element must match, in order.
  for (const char* name : {"vProd", "vDesc", "vOutro", "vItem", "vICMS", "vPIS", "vCOFINS"}) {
    EXPECT_EQ(AllElementTexts(issued, name), AllElementTexts(real, name)) << name;
  }
  // Whole groups are compared as well, not only the single values.
  for (const char* group : {"imposto", "total", "pgto", "infAdic"}) {
    EXPECT_EQ(AllElementTexts(issued, group), AllElementTexts(real, group)) << group;
  }
  EXPECT_EQ(fields[9], ElementText(real, "vCFe"));
}

}  // namespace
}  // namespace satemu::test
