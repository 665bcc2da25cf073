// The approximate tax of a sale (the coupon's vCFeLei12741): the sum over its items of
// the item's value, after its share of the sale's discount and addition, times the
// IBPT federal rate for national goods of its NCM.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "base/currency.h"
#include "model/data_module.h"

namespace tarvik::ibpt {
class TTabelasIBPT;
}

namespace tarvik::model {

// Reads the sale's items through IBQ_PesqAux (for a company of NIVEL 3, 10 or 26 only
// products of FLG_TIPO "P") and the table "IBPTax/IBPTax.csv" under `pasta` (the working
// directory): from `tabelas` when given (read again only when the file changed), else
// into PdvIBPTax1, read anew. The company query must be open and positioned on the
// issuing company.
//
// Items are looked up by the digits of their NCM.
//
// True when every item had a rate: the out arguments get the value and tax sums, the
// percentage and "Valor Aprox Tributos R$ 14,46 (16,07%) -  Fonte IBPT". False when an
// item's NCM is not in the table (MensagemSaida lists the product codes, each followed
// by ";"), when the table cannot be read or the value sum is zero (MensagemSaida empty),
// and when the sale's subtotal before discount and addition is zero (no item qualified):
// the coupon then carries no approximate tax. Errors of the query pass on.
bool CalculaImpostos(TDataModule1& module, int32_t MOVTO_Codigo, const std::filesystem::path& pasta,
                     base::Currency& TotalValor, base::Currency& TotalImposto,
                     double& PercentualImposto, std::string& MensagemSaida,
                     ibpt::TTabelasIBPT* tabelas = nullptr);

}  // namespace tarvik::model
