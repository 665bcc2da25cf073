// The generic element writer: formats per field kind, emptiness, the content filter,
// length checks and alert lines, CNPJ/CPF fields, groups and indentation.
#include "cfe/gerador.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/date_time.h"
#include "cfe/cfe.h"

namespace tarvik::cfe {
namespace {

using base::Currency;

struct FieldCase {
  TTipoCampo tipo;
  int min, max, ocorrencias;
  TValor valor;
  const char* xml;
};

TEST(TGerador, FormatsEveryFieldKind) {
  const FieldCase cases[] = {
      {tcDe4, 5, 15, 1, Currency(1), "<f>1.0000</f>"},
      {tcDe2, 3, 15, 1, 2.5, "<f>2.50</f>"},
      {tcDe3, 3, 15, 1, 2.5, "<f>2.500</f>"},
      {tcDe2, 3, 15, 1, Currency(-1), "<f>-1.00</f>"},
      {tcDe2, 3, 15, 1, Currency::FromDouble(1.005), "<f>1.01</f>"},  // half away from zero
      {tcDe2, 3, 15, 1, Currency::FromDouble(-1.005), "<f>-1.01</f>"},
      {tcDe2, 5, 5, 1, Currency(5), "<f>005.00</f>"},  // padded to min + 1
      {tcDe2, 3, 15, 0, Currency(), ""},               // optional zero
      {tcDe2, 3, 15, 1, Currency(), "<f>0.00</f>"},
      {tcDe2, 3, 15, 1, "abc", "<f>0.00</f>"},  // not a number
      {tcDe4, 5, 15, 1, "x", "<f>000.00</f>"},  // "0.00", padded to the minimum
      {tcInt, 3, 3, 1, 0, "<f>000</f>"},
      {tcInt, 3, 3, 0, 0, ""},
      {tcInt, 3, 3, 0, 7, "<f>007</f>"},
      {tcInt, 6, 6, 0, "010694", "<f>010694</f>"},
      {tcInt, 1, 1, 1, "x", "<f>0</f>"},
      {tcStr, 1, 60, 0, "  a  b ", "<f>a b</f>"},
      {tcStr, 1, 60, 0, "   ", ""},
      {tcStr, 1, 60, 1, "", "<f/>"},
      {tcStrOrig, 2, 14, 1, "   ", "<f></f>"},
      {tcEsp, 4, 4, 1, "5102", "<f>5102</f>"},
      {tcDatCFe, 8, 8, 0, base::EncodeDate(2024, 12, 28) + 0.25, "<f>20241228</f>"},
      {tcDatCFe, 8, 8, 0, 0.75, ""},
      {tcHorCFe, 6, 6, 0, base::EncodeTime(8, 32, 57), "<f>083257</f>"},
      {tcHorCFe, 6, 6, 0, 45654.0, ""},
  };
  for (const FieldCase& c : cases) {
    TGerador g;
    g.wCampo(c.tipo, "X01", "f", c.min, c.max, c.ocorrencias, c.valor, "desc");
    EXPECT_EQ(g.ArquivoFormatoXML.Texto(), c.xml) << "kind " << c.tipo << " expected " << c.xml;
  }
}

TEST(TGerador, NegativeOccurrenceWritesNothing) {
  TGerador g;
  g.wCampo(tcStr, "X", "f", 1, 1, -1, "toolong");
  EXPECT_EQ(g.ArquivoFormatoXML.Texto(), "");
  EXPECT_TRUE(g.ListaDeAlertas.empty());
}

TEST(TGerador, ContentFilter) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"P&D <x> \"q\" 'a'", "P&amp;D &lt;x&gt; &quot;q&quot; &#39;a&#39;"},
      {"Ação Ótima çÇ", "Acao Otima cC"},
      {"a  b     c", "a b c"},
      {"linha 1\r\nlinha 2\rlinha 3\nfim", "linha 1linha 2linha 3fim"},
      {"  borda  ", "borda"},
      {"tab\there", "tab here"},
      {"euro € 日 x", "euro x"},  // not in Latin-1: blanks, then collapsed
      {"× Ø ß ÷", "x 0 B /"},
      // A byte that starts no UTF-8 sequence is one blank and keeps what follows it.
      {"a\xC3"
       "bc",
       "a bc"},  // lead byte without its continuation byte
      {"a\xE2\x82"
       "bc",
       "a bc"},  // three-byte lead cut short
      {"\x80\xBF"
       "Ação",
       "Acao"},  // stray continuation bytes
      {"\xC0\xAF"
       "x",
       "x"},                          // overlong form
      {"fim\xC3", "fim"},             // cut at the end
      {"\xF0\x9F\x98\x80 ok", "ok"},  // a whole four-byte character
  };
  TGerador g;
  for (const Case& c : cases) EXPECT_EQ(g.FiltrarTextoXML(c.in), c.out) << c.in;
  EXPECT_EQ(g.FiltrarTextoXML("euro €"), "euro");  // and trimmed

  // Each kind of character the filter changes, at every place of a short and of a long
  // text, which are checked in different ways (a run of blanks also across words).
  const Case trocas[] = {{"&", "&amp;"},   {"<", "&lt;"},  {">", "&gt;"},
                         {"\"", "&quot;"}, {"'", "&#39;"}, {"\x7F", " "},
                         {"\x01", " "},    {"ç", "c"},     {"  ", " "}};
  for (const std::string texto :
       {"abcdefghijklmnopq", "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHI"}) {
    for (const Case& t : trocas) {
      for (size_t at = 1; at < texto.size(); ++at) {
        std::string in = texto.substr(0, at) + t.in + texto.substr(at);
        EXPECT_EQ(g.FiltrarTextoXML(in), texto.substr(0, at) + t.out + texto.substr(at)) << in;
      }
    }
  }

  g.Opcoes.RetirarAcentos = false;
  EXPECT_EQ(g.FiltrarTextoXML("Ação €"), "Ação €");
  EXPECT_EQ(g.FiltrarTextoXML("日本"), "??");  // lacking in the code page
  g.Opcoes.RetirarEspacos = false;
  EXPECT_EQ(g.FiltrarTextoXML("a  b"), "a  b");
}

TEST(TGerador, LengthChecksAlertAndWriteInFull) {
  TGerador g;
  g.wGrupo("CFe");
  g.wGrupo("prod");
  g.wCampo(tcStr, "I07", "uCom", 1, 6, 1, "UNIDADES", "Unidade Comercial");
  g.wCampo(tcStr, "I03", "cEAN", 8, 14, 0, "123", "Código de Barra do Item");
  g.wCampo(tcStr, "I02", "cProd", 1, 60, 1, "", "Código do produto ou serviço");
  g.wCampo(tcEsp, "I06", "CFOP", 4, 4, 1, "51a2", "CFOP");
  EXPECT_EQ(g.ArquivoFormatoXML.Texto(),
            "<CFe><prod><uCom>UNIDADES</uCom><cEAN>123</cEAN><cProd/><CFOP>51a2</CFOP>");
  ASSERT_EQ(g.ListaDeAlertas.size(), 4u);
  EXPECT_EQ(g.ListaDeAlertas[0],
            "TAG:<CFe><prod> ID:I07/uCom(Unidade Comercial) - Tamanho maior que o máximo "
            "permitido [UNIDADES].");
  EXPECT_EQ(g.ListaDeAlertas[1],
            "TAG:<CFe><prod> ID:I03/cEAN(Código de Barra do Item) - Tamanho menor que o mínimo "
            "permitido [123].");
  EXPECT_EQ(g.ListaDeAlertas[2],
            "TAG:<CFe><prod> ID:I02/cProd(Código do produto ou serviço) - Nenhum valor informado.");
  EXPECT_EQ(g.ListaDeAlertas[3], "TAG:<CFe><prod> ID:I06/CFOP(CFOP) - Conteúdo inválido [51a2].");
}

TEST(TGerador, CnpjAndCpfFields) {
  struct Case {
    const char* value;
    bool obrigatorio;
    const char* xml;
    size_t alerts;
  } cases[] = {
      {"60.892.858/0001-30", true, "<CNPJ>60892858000130</CNPJ>", 0},
      {"529.982.247-25", false, "<CPF>52998224725</CPF>", 0},
      {"5299822472", false, "<CPF>05299822472</CPF>", 1},  // ten digits: a padded CPF
      {"", false, "", 0},
      {"", true, "<CNPJ>00000000000000</CNPJ>", 1},
      {"123456789012", false, "<CNPJ>00123456789012</CNPJ>", 1},
      {"1234567890123456", false, "<CNPJ>12345678901234</CNPJ>", 1},
  };
  for (const Case& c : cases) {
    TGerador g;
    g.wCampoCNPJCPF("E02", "E03", c.value, c.obrigatorio, true);
    EXPECT_EQ(g.ArquivoFormatoXML.Texto(), c.xml) << c.value;
    EXPECT_EQ(g.ListaDeAlertas.size(), c.alerts) << c.value;
  }
  TGerador g;
  g.wCampoCNPJCPF("B11", "B11", "", true, true);
  EXPECT_EQ(g.ListaDeAlertas.at(0), "TAG: ID:B11/CNPJ(CNPJ) - Conteúdo inválido.");
}

TEST(TGerador, GroupsPathAndIndentation) {
  TGerador g;
  g.Opcoes.IdentarXML = true;
  g.IgnorarTagNivel = "|infCFe versao|obsFisco|";
  g.wGrupo("CFe");
  g.wGrupo("infCFe versaoDadosEnt=\"0.07\"");
  g.wGrupo("det nItem=\"1\"");
  g.wGrupo("prod");
  EXPECT_EQ(g.TagNivel(), "<CFe><det nItem=\"1\"><prod>");
  g.wCampo(tcStr, "I02", "cProd", 1, 60, 1, "1");
  g.wGrupo("/prod");
  g.wGrupo("/det");
  EXPECT_EQ(g.TagNivel(), "<CFe>");
  g.wGrupo("obsFisco xCampo=\"a\"");
  EXPECT_EQ(g.TagNivel(), "<CFe>");
  g.wGrupo("/obsFisco");
  g.wGrupo("/infCFe");
  g.wGrupo("/CFe");
  EXPECT_EQ(g.ArquivoFormatoXML.Texto(),
            "<CFe>\r\n   <infCFe versaoDadosEnt=\"0.07\">\r\n      <det nItem=\"1\">\r\n"
            "         <prod>\r\n            <cProd>1</cProd>\r\n         </prod>\r\n"
            "      </det>\r\n      <obsFisco xCampo=\"a\">\r\n      </obsFisco>\r\n"
            "   </infCFe>\r\n</CFe>\r\n");
  EXPECT_EQ(g.Opcoes.NivelIdentacao, 0);
}

TEST(TGerador, GroupPathWhenGroupsCloseOutOfOrder) {
  // Each step opens a group or, with "/", closes one; the path after the last step.
  const struct {
    std::vector<const char*> passos;
    const char* caminho;
  } cases[] = {
      {{"a", "b", "/a"}, "<b>"},             // not the innermost: taken out
      {{"a", "b", "/z"}, "<a><b>"},          // never opened: nothing changes
      {{"a", "b", "a", "/a", "/a"}, "<b>"},  // the innermost, then the first one
      {{"ab", "c", "/b"}, "<ab><c>"},        // a name's tail is not the name
      {{"a", "b>", "/a><b"}, ">"},           // "<a><b>" taken out of "<a><b>>", across two groups
      {{"a", "det nItem=\"1\"", "prod", "/det"}, "<a>"},  // an item closes its inside
      {{"det", "/det"}, ""},
      {{"x", "det nItem=\"2\"", "y", "/detalhe"}, "<x>"},
      {{"a", "vazio/", "/vazio/"}, "<a>"},  // self-closing: never in the path
  };
  for (const auto& c : cases) {
    TGerador g;
    std::string passos;
    for (const char* passo : c.passos) {
      g.wGrupo(passo);
      passos.append(passo).append(" ");
    }
    EXPECT_EQ(g.TagNivel(), c.caminho) << passos;
    g.wCampo(tcStr, "X01", "f", 2, 60, 1, "", "d");  // the path as the alert shows it
    EXPECT_EQ(g.ListaDeAlertas.at(0),
              "TAG:" + std::string(c.caminho) + " ID:X01/f(d) - Nenhum valor informado.")
        << passos;
  }
}

TEST(TGerador, AlertTemplateAndBlankAlerts) {
  TGerador g;
  g.Opcoes.FormatoAlerta = "%ID%|%TAG%|%DESCRICAO%|%MSG%|%TAGNIVEL%";
  g.wAlerta("A", "t", "  d  ", "m");
  g.wAlerta("A", "t", "d", "   ");
  ASSERT_EQ(g.ListaDeAlertas.size(), 1u);
  EXPECT_EQ(g.ListaDeAlertas[0], "A|t|d|m|");
}

TEST(TGerador, MarksReplacedInTurnInsideEarlierValues) {
  // Each mark is replaced in the text the earlier ones left: a "%MSG%" inside the
  // group path is replaced too, a "%TAG%" inside the message is not.
  TGerador g;
  g.Opcoes.FormatoAlerta = "%TAGNIVEL% %MSG%";
  g.wGrupo("a%MSG%");
  g.wAlerta("I", "t", "d", "x %TAG%");
  ASSERT_EQ(g.ListaDeAlertas.size(), 1u);
  EXPECT_EQ(g.ListaDeAlertas[0], "<ax %TAG%> x %TAG%");
}

TEST(TGerador, PrefixOnEveryNameAndInAlerts) {
  TGerador g;
  g.Prefixo = "ns:";
  g.Opcoes.IdentarXML = true;
  g.Opcoes.TamanhoIdentacao = 1;
  g.IgnorarTagIdentacao = "|/ns:b|";  // the end tag one level shallower
  g.wGrupo("r");
  g.wGrupo("b");
  g.wCampo(tcStr, "X1", "c", 2, 3, 1, "a");
  g.wGrupo("/b");
  g.wGrupo("/r");
  EXPECT_EQ(g.ArquivoFormatoXML.Texto(),
            "<ns:r>\r\n <ns:b>\r\n  <ns:c>a</ns:c>\r\n</ns:b>\r\n</ns:r>\r\n");
  ASSERT_EQ(g.ListaDeAlertas.size(), 1u);
  EXPECT_EQ(g.ListaDeAlertas[0],
            "TAG:<ns:r><ns:b> ID:X1/ns:c() - Tamanho menor que o mínimo permitido [a].");
}

TEST(TGerador, SignatureWrittenAgainStartsAfresh) {
  TSignature s;
  s.URI = "#CFe1";
  s.DigestValue = std::string(44, 'D');
  s.SignatureValue = std::string(344, 'V');
  s.X509Certificate = std::string(1200, 'C');  // longer than the layout's 999
  EXPECT_FALSE(s.GerarXML());
  const std::string first(s.Gerador().ArquivoFormatoXML.Texto());
  const std::vector<std::string> alerts = s.Gerador().ListaDeAlertas;
  EXPECT_FALSE(s.GerarXML());
  EXPECT_EQ(s.Gerador().ArquivoFormatoXML.Texto(), first);
  EXPECT_EQ(s.Gerador().ListaDeAlertas, alerts);
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_TRUE(
      alerts[0].starts_with("TAG:<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\">"
                            "<Reference URI=\"#CFe1\"><KeyInfo><X509Data> ID:XS21/"))
      << alerts[0];
}

TEST(TGerador, EmptyRequiredFieldWithoutShortForm) {
  TGerador g;
  g.Opcoes.TagVaziaNoFormatoResumido = false;
  g.wCampo(tcStr, "XS17", "DigestValue", 0, 999, 1, "");
  EXPECT_EQ(g.ArquivoFormatoXML.Texto(), "<DigestValue></DigestValue>");
}

}  // namespace
}  // namespace tarvik::cfe
