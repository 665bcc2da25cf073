// The recorded sale as an NFC-e: the open sale of a TSat (AbrirVenda done) and the
// settings become a TNFe by the rules of nfce_mapping.h; then its QR code and signature.
#pragma once

#include <string>

#include "model/sat.h"
#include "nfe/certificado_a1.h"
#include "nfe/nfe.h"

namespace tarvik::model {

// What the note gets besides the sale: its number (from the journal), its code and
// the moment of issue.
struct TNumeroNfce {
  int nNF = 0;
  int cNF = 0;
  nfe::TDataHora dhEmi;
};

// The note of the open sale, key filled, not signed: emitter from the company row,
// items with NCM/CFOP/CEST and the taxes of the company's regime, the sale's discount
// and addition shared among the items, payments with change, the consumer named by the
// sale, observations and the approximate tax (IBPT) in infCpl, the technical
// responsible, the homologação texts. base::EPdvException for a tax code the note has no
// group for.
nfe::TNFe MontarNfce(TSat& sat, const TNumeroNfce& numero);

// infNFeSupl and the signature of a built note; the signed NFe text.
std::string AssinarNfce(nfe::TNFe& nota, const TConfigNfce& config,
                        const nfe::TCertificadoA1& certificado);

// The software house's data for infRespTec; CNPJ from [Sat] CNPJSoftwareHouse.
nfe::TinfRespTec ResponsavelTecnico(const TConfiguracao& config);

}  // namespace tarvik::model
