// Sales of the test ERP database as the issue tests use them: copies of a seed sale
// under new codes, and the columns the service records.
#pragma once

#include <set>
#include <string>

#include "base/date_time.h"
#include "testutil/instalacao.h"
#include "testutil/smtp.h"

namespace tarvik::testutil {

// A copy of seed sale 152 (accepted by the emulated device) under code `codigo`,
// replacing any sale of that code.
void CopiarVenda152(int codigo);
// Removes sale `codigo` and its items.
void ApagarVenda(int codigo);
// Copies under codes `primeiro` .. `primeiro` + `quantidade` - 1, in one transaction.
void CopiarVendas152(int primeiro, int quantidade);

struct LinhaVenda {
  std::string SERIE, SAT_STATUS, SAT_CAMINHO, SAT_CHAVE;
  int SAT_NRO = 0;
  base::TDateTime NF_DATA = 0, NF_DATA_SAIDA = 0, NF_HORA = 0;
};

LinhaVenda LerVenda(int codigo);

// A copy of the seed's company 1 under `codigo` with the CNPJ of the tests' A1
// certificate (testutil/pki_nfce.h), the emitter the NFC-e stand-in accepts.
void CriarEmpresaNfce(int codigo);

// MOVTO.OBSERV3 (the customer's e-mail address) of sale `venda`.
void DefinirOBSERV3(int venda, const std::string& texto);

// The mail account of the seed's company 1 (or `empresa`): `login` on the test server, at
// `porta`.
void ContaDeEmailDaLoja(const SmtpServer& smtp, const std::string& login, const std::string& porta,
                        int empresa = 1);

// The coupons (decoded Base64 field of a 06000 answer) among the emulator's stored
// session answers.
std::set<std::string> CuponsRespondidos(const Instalacao& instalacao);

}  // namespace tarvik::testutil
