/*
 * Checks that ResultadoSoap returns the result element byte for byte and throws on anything that
 * is not a usable SOAP 1.2 answer. It also checks that ElementoComoEsta matches whole names, and
 * that ComporNfeProc wraps a note and its protocol in nfeProc whatever comes before the note in
 * its file.
 */
#include "nfe/soap.h"

#include <gtest/gtest.h>

#include "base/exceptions.h"
#include "nfe/nfe_proc.h"

namespace tarvik::nfe {
namespace {

// The envelope uses the prefix soap: and has CR LF and spaces between tags. The expected text
// keeps "&#231;" unresolved, which only holds because the result is cut from the raw answer and
// not re-serialised from the tree.
TEST(SoapNfe, ResultIsTheMessageAsItsBytesStand) {
  const std::string ret =
      "<retConsStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">"
      "<cStat>107</cStat><xMotivo>Servi&#231;o em Opera&#231;&#227;o</xMotivo></retConsStatServ>";
  const std::string resposta =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<soap:Envelope "
      "xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body>\r\n  <nfeResultMsg "
      "xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4\">" +
      ret + "</nfeResultMsg></soap:Body></soap:Envelope>";
  EXPECT_EQ(ResultadoSoap(resposta), ret);
}

TEST(SoapNfe, FaultsAndOtherShapesAreErrors) {
  // In order: not well-formed, wrong root, the SOAP 1.1 namespace, a SOAP 1.2 Fault, and an
  // nfeResultMsg with no element inside.
  const char* casos[] = {
      "",
      "<html><body>502 Bad Gateway</body></html>",
      "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body/>"
      "</soap:Envelope>",
      "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\"><s:Body><s:Fault><s:Code>"
      "<s:Value>s:Sender</s:Value></s:Code><s:Reason><s:Text>action inválida</s:Text></s:Reason>"
      "</s:Fault></s:Body></s:Envelope>",
      "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\"><s:Body><nfeResultMsg/>"
      "</s:Body></s:Envelope>",
  };
  for (const char* caso : casos) EXPECT_THROW(ResultadoSoap(caso), base::EPdvException) << caso;
}

TEST(SoapNfe, ElementAsItStandsMatchesTheWholeName) {
  // protNFeX comes first so that a prefix-only match would return the wrong element.
  const std::string texto =
      "<a><protNFeX>não</protNFeX><protNFe versao=\"4.00\"><infProt Id=\"ID1\"><cStat>100</cStat>"
      "</infProt></protNFe></a>";
  EXPECT_EQ(ElementoComoEsta(texto, "protNFe"),
            "<protNFe versao=\"4.00\"><infProt Id=\"ID1\"><cStat>100</cStat></infProt></protNFe>");
  // An absent name gives "", not an exception.
  EXPECT_EQ(ElementoComoEsta(texto, "procEventoNFe"), "");
}

TEST(NfeProc, KeepsTheNoteAndTheProtocolBytes) {
  const std::string nfe = "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe/></NFe>";
  const std::string prot = "<protNFe versao=\"4.00\"><infProt/></protNFe>";
  const std::string esperado =
      "<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">" + nfe + prot +
      "</nfeProc>";
  // The note alone, after an XML declaration, and after a byte-order mark, declaration and CR LFs
  // must all give the same nfeProc.
  for (const std::string& arquivo : {nfe, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + nfe,
                                     "\xEF\xBB\xBF<?xml version=\"1.0\"?>\r\n" + nfe + "\r\n"})
    EXPECT_EQ(ComporNfeProc(arquivo, prot), esperado);
  // A root other than NFe, and an empty protocol, are both refused.
  EXPECT_THROW(ComporNfeProc("<CFe/>", prot), base::EPdvException);
  EXPECT_THROW(ComporNfeProc(nfe, ""), base::EPdvException);
}

}  // namespace
}  // namespace tarvik::nfe
