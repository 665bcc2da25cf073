// TEscritorXml: the byte-exact writing the layout's documents share (TNFeW, the events,
// the number voiding): one output buffer, no blanks between tags, texts trimmed with inner
// runs of blanks and control characters as one blank, "&", "<", ">" (and '"' in
// attributes) escaped; and the enveloped Signature element.
#pragma once

#include <string>
#include <string_view>

#include "nfe/nfe.h"

namespace tarvik::nfe {

inline constexpr std::string_view kDeclaracaoXml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// Whether `texto` is written as nothing (blanks and control characters only).
bool EmBranco(std::string_view texto);

// Appends the decimal digits of `v`.
void EscreverInteiro(std::string& saida, unsigned long long v);

// The number of characters (UTF-8 code points) `texto` has once written: trimmed, inner
// runs of blanks and control characters counted as one.
size_t CaracteresEscritos(std::string_view texto);

class TEscritorXml {
 public:
  const std::string& Saida() const { return s_; }

 protected:
  void Abre(const char* tag);
  // "<tag" + ` nome="valor"` (escaped): the element is open for more attributes or ">".
  void AbreComAtributo(const char* tag, const char* nome, std::string_view valor);
  void Atributo(const char* nome, std::string_view valor);
  void Fecha(const char* tag);
  void Texto(const char* tag, std::string_view valor);
  void TextoOpcional(const char* tag, std::string_view valor);
  void Inteiro(const char* tag, long long valor);
  void Digitos(const char* tag, long long valor, int largura);  // zero-padded
  void DataHora(const char* tag, const TDataHora& valor);
  void Escapado(std::string_view valor, bool atributo);
  // The Signature (XMLDSig, RSA-SHA1, C14N 1.0, enveloped) when its DigestValue is filled.
  void Assinatura(const TSignature& assinatura);

  std::string s_;
};

}  // namespace tarvik::nfe
