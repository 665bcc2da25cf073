/*
 * Builds the NF-e XML documents as text by appending to one string buffer `s_`, with no blanks
 * between tags. Derived writers call these protected methods in document order. Open an element
 * with Abre, or with AbreComAtributo followed by Atributo and a manual '>', then write its
 * children, then call Fecha. Every text and attribute value goes through Escapado, which trims,
 * collapses blanks and escapes. CaracteresEscritos applies the same trimming and collapsing when
 * it counts characters, so a length check sees the text exactly as it will be written.
 */
#include "nfe/escritor_xml.h"

#include "nfe/data_hora.h"

namespace tarvik::nfe {
namespace {

constexpr std::string_view kNamespaceDsig = "http://www.w3.org/2000/09/xmldsig#";
constexpr std::string_view kC14N = "http://www.w3.org/TR/2001/REC-xml-c14n-20010315";

// Any byte up to and including the space counts as blank, so tab, CR, LF and other control
// characters do too. The unsigned cast keeps UTF-8 bytes (0x80 and up) from reading as negative
// and counting as blank.
bool branco(char c) { return static_cast<unsigned char>(c) <= ' '; }

}  // namespace

// An empty view has no non-blank byte, so it returns true.
bool EmBranco(std::string_view texto) {
  for (char c : texto)
    if (!branco(c)) return false;
  return true;
}

// Digits are produced least significant first into `buf` and then pushed in reverse. The 24 bytes
// hold the 20 digits of the largest unsigned long long. The do-while makes zero write "0" rather
// than nothing.
void EscreverInteiro(std::string& s, unsigned long long v) {
  char buf[24];
  int n = 0;
  do {
    buf[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  while (n > 0) s.push_back(buf[--n]);
}

// Counts the way Escapado writes: leading blanks never count, and a run of blanks counts as one
// only when a non-blank follows it, so trailing blanks never count. For "  a \t b " this gives 'a'
// 1, then the run 1, then 'b' 1, so 3.
size_t CaracteresEscritos(std::string_view texto) {
  size_t n = 0;
  bool em_branco = false, inicio = true;
  for (char c : texto) {
    if (branco(c)) {
      em_branco = true;
      continue;
    }
    if (em_branco && !inicio) ++n;
    em_branco = inicio = false;
    // Only the leading byte of each UTF-8 sequence is counted, so "ç" (two bytes) counts once.
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;  // not a continuation byte
  }
  return n;
}

void TEscritorXml::Abre(const char* tag) {
  s_.push_back('<');
  s_.append(tag);
  s_.push_back('>');
}

// No '>' is written, so the caller may add more attributes with Atributo and must close the start
// tag itself.
void TEscritorXml::AbreComAtributo(const char* tag, const char* nome, std::string_view valor) {
  s_.push_back('<');
  s_.append(tag);
  Atributo(nome, valor);
}

void TEscritorXml::Atributo(const char* nome, std::string_view valor) {
  s_.push_back(' ');
  s_.append(nome);
  s_.append("=\"");
  Escapado(valor, true);
  s_.push_back('"');
}

void TEscritorXml::Fecha(const char* tag) {
  s_.append("</");
  s_.append(tag);
  s_.push_back('>');
}

// Trims both ends and writes each inner run of blanks as a single space. For example, "  Erro na
// digitação\tdo item & <troco>  " becomes "Erro na digitação do item &amp; &lt;troco&gt;".
// Non-blank bytes other than the escaped ones are copied unchanged.
void TEscritorXml::Escapado(std::string_view valor, bool atributo) {
  size_t inicio = 0, fim = valor.size();
  while (inicio < fim && branco(valor[inicio])) ++inicio;
  while (fim > inicio && branco(valor[fim - 1])) --fim;
  bool em_branco = false;
  for (size_t i = inicio; i < fim; ++i) {
    char c = valor[i];
    if (branco(c)) {
      em_branco = true;
      continue;
    }
    // The pending space is emitted only before a non-blank byte, which is what drops any trailing
    // run.
    if (em_branco) s_.push_back(' ');
    em_branco = false;
    switch (c) {
      case '&':
        s_.append("&amp;");
        break;
      case '<':
        s_.append("&lt;");
        break;
      case '>':
        s_.append("&gt;");
        break;
      // A double quote is escaped only inside an attribute; in element text it falls through and
      // is copied as is.
      case '"':
        if (atributo) {
          s_.append("&quot;");
          break;
        }
        [[fallthrough]];
      default:
        s_.push_back(c);
    }
  }
}

void TEscritorXml::Texto(const char* tag, std::string_view valor) {
  Abre(tag);
  Escapado(valor, false);
  Fecha(tag);
}

// A value that Escapado would write as nothing produces no element at all, not an empty one.
void TEscritorXml::TextoOpcional(const char* tag, std::string_view valor) {
  if (!EmBranco(valor)) Texto(tag, valor);
}

void TEscritorXml::Inteiro(const char* tag, long long valor) {
  Abre(tag);
  if (valor < 0) s_.push_back('-');
  // The negation is done in unsigned arithmetic, so even the most negative long long gives its
  // magnitude. For example, -5 writes '-' and then "5".
  EscreverInteiro(s_, valor < 0 ? 0ULL - static_cast<unsigned long long>(valor)
                                : static_cast<unsigned long long>(valor));
  Fecha(tag);
}

void TEscritorXml::Digitos(const char* tag, long long valor, int largura) {
  Abre(tag);
  size_t antes = s_.size();
  EscreverInteiro(s_, static_cast<unsigned long long>(valor < 0 ? -valor : valor));
  size_t escritos = s_.size() - antes;
  // Zeros are inserted before the digits just written. For example, 7 with width 2 writes "7",
  // then one '0' goes at `antes`, giving "07". A value already wider than `largura` is left as is.
  if (escritos < static_cast<size_t>(largura))
    s_.insert(antes, static_cast<size_t>(largura) - escritos, '0');
  Fecha(tag);
}

void TEscritorXml::DataHora(const char* tag, const TDataHora& valor) {
  Abre(tag);
  EscreverDataHora(s_, valor);
  Fecha(tag);
}

void TEscritorXml::Assinatura(const TSignature& a) {
  // An empty DigestValue writes nothing. This lets the same writer produce the unsigned document
  // from a default TSignature.
  if (a.DigestValue.empty()) return;
  s_.append("<Signature xmlns=\"");
  s_.append(kNamespaceDsig);
  s_.append("\"><SignedInfo><CanonicalizationMethod Algorithm=\"");
  s_.append(kC14N);
  s_.append("\"/><SignatureMethod Algorithm=\"");
  s_.append(kNamespaceDsig);
  s_.append("rsa-sha1\"/><Reference URI=\"");
  Escapado(a.URI, true);
  s_.append("\"><Transforms><Transform Algorithm=\"");
  s_.append(kNamespaceDsig);
  s_.append("enveloped-signature\"/><Transform Algorithm=\"");
  s_.append(kC14N);
  s_.append("\"/></Transforms><DigestMethod Algorithm=\"");
  s_.append(kNamespaceDsig);
  s_.append("sha1\"/>");
  Texto("DigestValue", a.DigestValue);
  Fecha("Reference");
  Fecha("SignedInfo");
  Texto("SignatureValue", a.SignatureValue);
  Abre("KeyInfo");
  Abre("X509Data");
  Texto("X509Certificate", a.X509Certificate);
  Fecha("X509Data");
  Fecha("KeyInfo");
  Fecha("Signature");
}

}  // namespace tarvik::nfe
