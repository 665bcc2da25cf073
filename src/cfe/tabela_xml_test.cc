// The element table against the text search it stands in for: odd inputs read both
// ways must give the same document and the same error, and the table must be used
// for the inputs it describes.
#include "cfe/tabela_xml.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "base/exceptions.h"
#include "cfe/cfe_json.h"
#include "cfe/cfe_reader.h"

namespace tarvik::cfe {
namespace {

// One reading of a text: the coupon as JSON, the message of the conversion error if one was thrown
// (empty otherwise), and whether the scanner used the table.
struct Leitura {
  std::string documento;  // as JSON
  std::string erro;
  bool tabela = false;
};

// Reads `xml` into a fresh coupon with the table on or off. UsarTabela is set before SetArquivo,
// and TabelaEmUso is read right after it, before LerXml. Only EConvertError is caught. The
// document is serialized even after that error, so a partial reading is compared too.
Leitura ler(const std::string& xml, bool usar_tabela) {
  TCFe cfe;
  TCFeR leitor(cfe);
  leitor.Scanner.UsarTabela = usar_tabela;
  leitor.Scanner.SetArquivo(xml);
  Leitura lida;
  lida.tabela = leitor.Scanner.TabelaEmUso();
  try {
    leitor.LerXml();
  } catch (const base::EConvertError& e) {
    lida.erro = e.what();
  }
  lida.documento = CFeToJson(cfe).dump();
  return lida;
}

// A device coupon in pieces, each replaceable by a case.
struct Partes {
  std::string inicio = "<CFe>";
  std::string infCFe =
      "<infCFe Id=\"CFe35170408723218000186599000113100000279731880\" versao=\"0.08\" "
      "versaoDadosEnt=\"0.08\" versaoSB=\"010203\">";
  std::string ide =
      "<ide><cUF>35</cUF><cNF>123456</cNF><mod>59</mod><nserieSAT>900001131</nserieSAT>"
      "<nCFe>000279</nCFe><dEmi>20170427</dEmi><hEmi>160102</hEmi><cDV>0</cDV><tpAmb>2</tpAmb>"
      "<CNPJ>16716114000172</CNPJ><signAC>SGR-SAT</signAC><numeroCaixa>001</numeroCaixa></ide>";
  std::string emit =
      "<emit><CNPJ>08723218000186</CNPJ><xNome>Loja &amp; Cia</xNome><enderEmit>"
      "<xLgr>Rua A</xLgr><nro>7</nro><xBairro>Centro</xBairro><xMun>Sao Paulo</xMun>"
      "<CEP>01202001</CEP></enderEmit><IE>111111111111</IE><cRegTrib>3</cRegTrib>"
      "<indRatISSQN>N</indRatISSQN></emit>";
  std::string dest = "<dest><CPF>52998224725</CPF><xNome>Ana</xNome></dest>";
  // The first item carries an element with an attribute (obsFiscoDet), nested tax groups and
  // infAdProd. The second item is shorter, so a case can change one item without the other.
  std::string det1 =
      "<det nItem=\"1\"><prod><cProd>1</cProd><xProd>Caneta</xProd><NCM>96081000</NCM>"
      "<CFOP>5102</CFOP><uCom>UN</uCom><qCom>2.0000</qCom><vUnCom>2.50</vUnCom>"
      "<vProd>5.00</vProd><indRegra>A</indRegra><vItem>5.00</vItem>"
      "<obsFiscoDet xCampoDet=\"c1\"><xTextoDet>t1</xTextoDet></obsFiscoDet></prod>"
      "<imposto><vItem12741>1.10</vItem12741><ICMS><ICMS00><Orig>0</Orig><CST>00</CST>"
      "<pICMS>18.00</pICMS><vICMS>0.90</vICMS></ICMS00></ICMS><PIS><PISAliq><CST>01</CST>"
      "<vBC>5.00</vBC><pPIS>0.0165</pPIS><vPIS>0.08</vPIS></PISAliq></PIS><COFINS>"
      "<COFINSAliq><CST>01</CST><vBC>5.00</vBC><pCOFINS>0.0760</pCOFINS><vCOFINS>0.38"
      "</vCOFINS></COFINSAliq></COFINS></imposto><infAdProd>lote 9</infAdProd></det>";
  std::string det2 =
      "<det nItem=\"2\"><prod><cProd>2</cProd><xProd>Lapis</xProd><CFOP>5102</CFOP>"
      "<uCom>UN</uCom><qCom>1.0000</qCom><vUnCom>1.00</vUnCom><vItem>1.00</vItem></prod>"
      "<imposto><ICMS><ICMS40><Orig>0</Orig><CST>40</CST></ICMS40></ICMS></imposto></det>";
  std::string total =
      "<total><ICMSTot><vICMS>0.90</vICMS><vProd>6.00</vProd></ICMSTot><vCFe>6.00</vCFe>"
      "<vCFeLei12741>1.10</vCFeLei12741></total>";
  std::string pgto =
      "<pgto><MP><cMP>03</cMP><vMP>4.00</vMP><cAdmC>999</cAdmC></MP><MP><cMP>01</cMP>"
      "<vMP>2.00</vMP></MP><vTroco>0.00</vTroco></pgto>";
  // Closes infCFe and adds a Signature whose DigestMethod tag closes itself and whose Reference
  // has a URI attribute, so self-closing and attributed tags appear even in the plain case.
  std::string fim =
      "<infAdic><infCpl>Obrigado</infCpl></infAdic><obsFisco xCampo=\"xc\"><xTexto>xt</xTexto>"
      "</obsFisco></infCFe><Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo>"
      "<Reference URI=\"#CFe35170408723218000186599000113100000279731880\"><DigestMethod "
      "Algorithm=\"http://www.w3.org/2001/04/xmlenc#sha256\"/><DigestValue>ZGln</DigestValue>"
      "</Reference></SignedInfo><SignatureValue>c2ln</SignatureValue><KeyInfo><X509Data>"
      "<X509Certificate>Y2VydA==</X509Certificate></X509Data></KeyInfo></Signature></CFe>";

  std::string Texto() const {
    return inicio + infCFe + ide + emit + dest + det1 + det2 + total + pgto + fim;
  }
};

// Replaces only the first match of `de`. When there is none, the failure names `de` and the text
// comes back unchanged, so the case still runs on the untouched text.
std::string trocar(std::string texto, const std::string& de, const std::string& para) {
  size_t at = texto.find(de);
  EXPECT_NE(at, std::string::npos) << de;
  if (at != std::string::npos) texto.replace(at, de.size(), para);
  return texto;
}

// Each case is read with the table asked for and without it. The table must be in use exactly when
// caso.tabela says, and never when it is not asked for. Both readings must give the same error
// text and the same JSON.
TEST(TTabelaXml, TableAndTextSearchReadAlike) {
  const std::string base = Partes().Texto();
  struct Caso {
    const char* nome;
    std::string xml;
    bool tabela;  // the table describes it
  };
  // The cases marked false are ones Montar refuses. In "a < b" the blank ends the name at once,
  // leaving it empty. In "<ide:x>" the name stops at ":", which no branch accepts. A comment or
  // CDATA with "<" before its first ">" is refused. The unclosed case drops the final six
  // characters, "</CFe>", so elements stay open. An xmlns:ds attribute is accepted, since ":" does
  // not end an attribute's name. The date, time, version and item number cases are well formed,
  // and both readings must fail alike.
  const Caso casos[] = {
      {"plain", base, true},
      {"declaration and BOM", "\xEF\xBB\xBF<?xml version=\"1.0\"?>" + base, true},
      {"comment", trocar(base, "<ide>", "<ide><!-- caixa 1 -->"), true},
      {"comment holding a tag", trocar(base, "<ide>", "<ide><!-- <cUF>99</cUF> -->"), false},
      {"CDATA", trocar(base, "Caneta", "<![CDATA[Caneta & cia]]>"), true},
      {"CDATA holding a tag", trocar(base, "Caneta", "<![CDATA[<b>Caneta</b>]]>"), false},
      {"entities", trocar(base, "Lapis", "L&#xE1;pis &lt;HB&gt; &quot;2&quot; &#39;x&#39;"), true},
      {"attributes reordered",
       trocar(base, Partes().infCFe,
              "<infCFe versaoSB='010203' versao = '0.08' versaoDadosEnt=\"0.08\" "
              "Id=\"CFe35170408723218000186599000113100000279731880\">"),
       true},
      {"apostrophes",
       trocar(trocar(base, "nItem=\"1\"", "nItem='1'"), "versao=\"0.08\"", "versao='0.08'"), true},
      {"blanks in contents and between tags",
       trocar(trocar(base, "<cUF>35</cUF>", "\r\n  <cUF> 35 </cUF>\r\n"), "<xNome>Ana</xNome>",
              "<xNome>\n Ana \n</xNome>"),
       true},
      {"blank before >", trocar(base, "<emit>", "<emit >"), true},
      {"blank before > of an item", trocar(base, "<det nItem=\"2\">", "<det nItem=\"2\" >"), true},
      {"two blanks before an item number", trocar(base, "<det nItem=\"2\">", "<det  nItem=\"2\">"),
       true},
      {"field names in other case",
       trocar(trocar(base, "<xNome>Ana</xNome>", "<XNOME>Ana</XNOME>"), "<cNF>123456</cNF>",
              "<cnf>123456</cnf>"),
       true},
      {"group names in other case", trocar(trocar(base, "<dest>", "<DEST>"), "</dest>", "</DEST>"),
       true},
      {"field with an attribute",
       trocar(base, "<xProd>Lapis</xProd>", "<xProd a=\"1\">Lapis</xProd>"), true},
      {"field with an attribute and a plain one later",
       trocar(base, "<xProd>Caneta</xProd>", "<xProd a=\"1\">Caneta</xProd><xProd>Outra</xProd>"),
       true},
      {"self-closing fields", trocar(base, "<vItem>1.00</vItem>", "<vItem/><vDesc a=\"1\" />"),
       true},
      {"self-closing group with attributes before the group",
       trocar(base, "<MP><cMP>01</cMP>", "<MP x=\"1\"/><MP><cMP>01</cMP>"), true},
      {"field repeated", trocar(base, "<cProd>2</cProd>", "<cProd>2</cProd><cProd>3</cProd>"),
       true},
      {"field nested deeper", trocar(base, "<infAdProd>lote 9</infAdProd>", ""), true},
      {"item without prod (the level keeps the earlier group)",
       trocar(trocar(base, "<prod><cProd>2</cProd>", "<produto><cProd>2</cProd>"),
              "<vItem>1.00</vItem></prod>", "<vItem>1.00</vItem></produto>"),
       true},
      {"group missing", trocar(base, Partes().dest, ""), true},
      {"prefixed names",
       trocar(
           trocar(base, "<DigestValue>ZGln</DigestValue>", "<ds:DigestValue>ZGln</ds:DigestValue>"),
           "<ide>", "<ide:x>"),
       false},
      {"prefixed end tag", trocar(base, "</pgto>", "</pgto:x>"), false},
      {"namespace declaration", trocar(base, "<CFe>", "<CFe xmlns:ds=\"urn:x\">"), true},
      {"element inside one of its name", trocar(base, "<cProd>2</cProd>", "<prod>2</prod>"), false},
      {"self-closing element inside one of its name", trocar(base, "<cProd>2</cProd>", "<prod/>"),
       false},
      {"element inside one of its name in other case",
       trocar(base, "<cProd>2</cProd>", "<PROD>2</PROD>"), false},
      {"end tag out of order", trocar(base, "</cProd><xProd>Lapis", "<xProd>Lapis</cProd>"), false},
      {"unclosed", base.substr(0, base.size() - 6), false},
      {"item number not a number", trocar(base, "nItem=\"2\"", "nItem=\"dois\""), true},
      {"malformed date", trocar(base, "20170427", "2017-04"), true},
      {"malformed time", trocar(base, "160102", "16:01"), true},
      {"sale input", trocar(base, "<nserieSAT>900001131</nserieSAT>", ""), true},
      {"version 0.07", trocar(base, "versao=\"0.08\"", "versao=\"0.07\""), true},
      {"stray <", trocar(base, "Obrigado", "a < b"), false},
      {"stray > in a content", trocar(base, "Obrigado", "a > b"), true},
      {"> inside an attribute value", trocar(base, "xCampo=\"xc\"", "xCampo=\"a>b\""), true},
      {"a total inside an item", trocar(base, "<infAdProd>", "<totalItem>1</totalItem><infAdProd>"),
       true},
      {"empty", "", true},
      {"no tags", "CFe", true},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    Leitura tabela = ler(caso.xml, true);
    Leitura texto = ler(caso.xml, false);
    EXPECT_EQ(tabela.tabela, caso.tabela);
    EXPECT_FALSE(texto.tabela);
    EXPECT_EQ(tabela.erro, texto.erro);
    EXPECT_EQ(tabela.documento, texto.documento);
  }
}

// Guards against both readings agreeing on an empty or failed result: the plain coupon must use
// the table, raise no error, and keep the values of both items and the SignatureValue.
TEST(TTabelaXml, ReadsTheItemsAndFieldsItDescribes) {
  Leitura lida = ler(Partes().Texto(), true);
  ASSERT_TRUE(lida.tabela);
  EXPECT_EQ(lida.erro, "");
  // Spot checks that the reading is not empty on both sides alike.
  EXPECT_NE(lida.documento.find("\"Caneta\""), std::string::npos);
  EXPECT_NE(lida.documento.find("\"Lapis\""), std::string::npos);
  EXPECT_NE(lida.documento.find("\"c2ln\""), std::string::npos);
}

// MesmoNome is byte-exact. Lengths 0 to 20 run on both sides of 4, 8 and 16. A name one byte
// longer never matches. Turning any one lowercase letter into uppercase by subtracting 32 must
// make the names differ.
TEST(TTabelaXml, ComparesNamesOfEveryLengthByteForByte) {
  const std::string letras = "abcdefghijklmnopqrstu";
  for (size_t tamanho = 0; tamanho <= 20; ++tamanho) {
    const std::string nome = letras.substr(0, tamanho);
    std::string copia = nome;  // another buffer
    EXPECT_TRUE(MesmoNome(nome, copia)) << nome;
    EXPECT_FALSE(MesmoNome(nome, nome + "v")) << nome;
    for (size_t k = 0; k < tamanho; ++k) {
      std::string outro = nome;
      outro[k] = static_cast<char>(outro[k] - 32);  // the same letter in the other case
      EXPECT_FALSE(MesmoNome(nome, outro)) << outro;
    }
  }
}

// Montar hashes names in place with hash_no_texto, which must agree with HashNome on the name
// alone. In "<abc/>", the name at offset 1 lacks eight bytes of text (1 + 8 > 6), so HashNome is
// used. In "<x><abc>1</abc></x>", the name sits at offset 4 of 19 bytes, and the masked eight-byte
// read is used.
TEST(TTabelaXml, HashesANameAloneAsInTheText) {
  // Every length around the eight-byte reads, at the text's end and away from it, in
  // either letter case.
  const std::string letras = "abcdefghijklmnopqrstuVWXYZ";
  for (size_t tamanho = 1; tamanho <= 20; ++tamanho) {
    std::string nome = letras.substr(0, tamanho);
    std::string maiusculo = nome;
    for (char& c : maiusculo) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const std::string& texto : {"<" + nome + "/>", "<x><" + nome + ">1</" + nome + "></x>"}) {
      TTabelaXml tabela;
      ASSERT_TRUE(tabela.Montar(texto)) << texto;
      // The lone self-closing name is element 0; in the nested text, element 0 is <x> and the name
      // is element 1.
      size_t i = tabela.Elementos().size() == 1 ? 0 : 1;
      EXPECT_EQ(tabela.Hash(i), HashNome(nome)) << texto;
      // hash_de clears bit 5 of every byte it reads, so the uppercased name must hash the same.
      EXPECT_EQ(tabela.Hash(i), HashNome(maiusculo)) << texto;
      EXPECT_NE(tabela.Hash(i), HashNome(nome + "x")) << texto;
    }
  }
}

// Elements of this text: 0 <a>, 1 <b x="1"/>, 2 <bb>, 3 <b>, 4 <B>, 5 <c/>, 6 the last <b>. "<b>"
// must skip "<bb>" at 13 and land at 23. "</B>" is found at 35. "</c>" is not found, because <c/>
// has no end tag.
TEST(TTabelaXml, FindsTagsAsTheTextSearchDoes) {
  const std::string texto = "<a><b x=\"1\"/><bb>1</bb><b>2</b><B>3</B></a><c/><b></b>";
  TTabelaXml tabela;
  ASSERT_TRUE(tabela.Montar(texto));
  std::string_view todo(texto);
  // "<b " and "<a><b" take the whole-name path, since the blank or ">" ends the name. They find
  // offsets 3 and 0 through the hash chains.
  for (const char* tag : {"<b", "<b>", "<b ", "<bb>", "</b>", "</a>", "<c/>", "</c>", "<a><b"})
    EXPECT_EQ(tabela.Procurar(todo, tag), todo.find(tag)) << tag;
  // From every tag's start, to the end and cut short, in turn: the searches move back
  // and forth as well as forward.
  for (size_t inicio = todo.find('<'); inicio != std::string_view::npos;
       inicio = todo.find('<', inicio + 1))
    for (size_t tamanho : {std::string_view::npos, size_t{4}, size_t{9}}) {
      // Views start at every "<", end tags included, so PrimeiroDesde is asked for places between
      // elements. A length of 4 or 9 cuts off tags that begin inside the view but run past its
      // end, and these must not be found.
      std::string_view vista = todo.substr(inicio, tamanho);
      for (const char* tag : {"<b", "<b>", "</b>", "</bb>", "<a", "</a>", "</c>", "</B>"})
        EXPECT_EQ(tabela.Procurar(vista, tag), vista.find(tag)) << inicio << " " << tag;
    }
  EXPECT_EQ(tabela.ElementoDe(todo), TTabelaXml::kTodo);
  EXPECT_EQ(tabela.ElementoDe(todo.substr(texto.find("<b></b>"))), 6u);
  // <a> spans offsets 0 to 43 (3 + 10 + 10 + 8 + 8 + 4 bytes), so the first 43 bytes are element 0
  // and 42 bytes match no element.
  EXPECT_EQ(tabela.ElementoDe(todo.substr(0, 43)), 0u);
  EXPECT_EQ(tabela.ElementoDe(todo.substr(0, 42)), TTabelaXml::kNenhum);
  // Ten bytes from "<bb>" are exactly "<bb>1</bb>", element 2.
  EXPECT_EQ(tabela.ElementoDe(todo.substr(texto.find("<bb>"), 10)), 2u);
}

}  // namespace
}  // namespace tarvik::cfe
