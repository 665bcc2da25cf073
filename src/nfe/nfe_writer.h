// TNFeW: writes a TNFe as NFC-e XML, byte for byte the same for the same document:
// UTF-8, no blanks or line breaks between tags, the NF-e namespace declared on NFe
// (and on nfeProc) only, the signature's namespace on Signature. One pass into one
// output buffer; texts are trimmed, inner runs of blanks and control characters become
// one blank, and "&", "<", ">" (and '"' in attributes) are escaped.
#pragma once

#include <string>

#include "nfe/escritor_xml.h"
#include "nfe/nfe.h"

namespace tarvik::nfe {

struct TNomesPisCofins;

class TNFeW : private TEscritorXml {
 public:
  explicit TNFeW(const TNFe& ANFe) : NFe(ANFe) {}

  // The NFe element, after the XML declaration when `declaracao`. The Signature is
  // written when its DigestValue is filled (an empty SignatureValue while signing).
  const std::string& GerarNFe(bool declaracao = true);
  // The nfeProc: the NFe as GerarNFe writes it and the protNFe, after the declaration.
  const std::string& GerarNfeProc();

  const TNFe& NFe;
  using TEscritorXml::Saida;

 private:
  void NFeElemento();
  void Ide();
  void Emit();
  void Endereco(const char* tag, const TenderEmit& e, bool cep_obrigatorio);
  void Dest();
  void Det(const Tdet& det);
  void Prod(const TProd& p);
  void Imposto(const TImposto& imposto);
  void ICMS(const TICMS& icms);
  void PisCofins(const TNomesPisCofins& nomes, std::string_view cst, Currency vBC,
                 Currency aliquota, Currency valor, Currency qBCProd, Currency vAliqProd);
  void Total();
  void Pag();
  void InfAdic();
  void InfRespTec();
  void InfNFeSupl();
  void ProtNFe();

  void Valor(const char* tag, Currency valor, int decimais = 2);
  void ValorOpcional(const char* tag, Currency valor, int decimais = 2);
  // 2 to 4 decimals: trailing zeros past the second are dropped.
  void ValorVariavel(const char* tag, Currency valor);
};

// The document as it should be kept: nfeProc when protNFe is present, else NFe (both
// after the XML declaration).
std::string GerarXmlNFe(const TNFe& nfe);

}  // namespace tarvik::nfe
