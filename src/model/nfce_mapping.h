// The rules by which values of a recorded sale become values of its NFC-e (beside the
// SAT ones of sale_mapping.h, which still give the buyer test, the payments and the
// observations). GerarNfce applies them to the ERP's rows; they hold no state.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/currency.h"
#include "cfe/conversao.h"
#include "nfe/nfe.h"

namespace tarvik::model {

using base::Currency;

// The texts the authority demands in homologação: the first item's xProd and the
// consumer's xNome.
inline constexpr const char* kXProdHomologacao =
    "NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL";
inline constexpr const char* kXNomeHomologacao =
    "NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL";

// cEAN of a bar code: its digits when they are 8, 12, 13 or 14 with a right GTIN check
// digit (the code as stored, blanks around it ignored); otherwise "SEM GTIN".
std::string GtinDoCodigo(std::string_view cod_barra);

// The street and number of EMPRESA.ENDERECO: "RUA X, 123" gives "RUA X" and "123"
// (split at the last comma whose rest holds a digit); without one, the number "S/N".
struct TLogradouro {
  std::string xLgr;
  std::string nro;
};
TLogradouro LogradouroDoEndereco(std::string_view endereco);

// ICMS of an item. Simples Nacional: CSOSN from PRODUTO.COD_CSOSN — 102, 103, 300, 400
// and 500 as they are, blank as 102; any other raises base::EPdvException (the note has
// no group for it). Regime normal: origin and CST from COD_CST (as the SAT rules read
// them); CST 00 with vBC = the item's value after discount and addition, pICMS =
// TAXA_ICMS and vICMS = vBC × pICMS / 100 rounded to cents; 40, 41, 50 and 60 without
// values; any other CST raises base::EPdvException.
nfe::TICMS IcmsDoItem(bool simples, std::string_view cod_cst, std::string_view cod_csosn,
                      Currency base, Currency taxa_icms);

// PIS and COFINS of an item. Simples Nacional: CST 49 with zeros (PISOutr/COFINSOutr).
// Regime normal: the product's CST (blank or unknown: 01); 01, 02 and the "Outr" codes
// with the base and the product's percentage (value rounded to cents); 04–09 without
// values.
nfe::TPIS PisDoItem(bool simples, std::string_view cst_pis, Currency base, Currency porc);
nfe::TCOFINS CofinsDoItem(bool simples, std::string_view cst_cofins, Currency base, Currency porc);

// `total` (cents) shared among `valores` in proportion, each share rounded to cents; the
// rounding's remainder goes to the largest value. All zeros when `valores` sum to zero.
std::vector<Currency> Ratear(Currency total, const std::vector<Currency>& valores);

// An item's value: vProd = qCom × vUnCom rounded to cents; the ERP's item total below it
// is a discount of the item (vDesc), above it an addition (vOutro).
struct TValorItem {
  Currency vProd, vDesc, vOutro;
};
TValorItem ValorDoItem(Currency quant, Currency vlr_unit, Currency vlr_total);

// tPag of a SAT payment code (01 dinheiro, 02 cheque, 03 crédito, 04 débito, 05 crédito
// loja, 10–13 vales, 15 boleto, 16 depósito, 17 PIX, 18 transferência, 19 fidelidade;
// "sem pagamento" and anything else 99, as 90 is not for a sale).
std::string TPagDoMeio(cfe::TCodigoMP meio);

// The payments as detPag entries (the card group, tpIntegra 2 — a POS terminal not
// integrated, for the cards) and the change: Σ vPag − vNF when above zero.
void PreencherPagamentos(const std::vector<std::pair<cfe::TCodigoMP, Currency>>& pagamentos,
                         Currency vNF, nfe::Tpag& pag);

// The consumer from MOVTO.NF_CPF and NF_NOME: a CPF (11 digits) or CNPJ (14 digits) when
// the SAT rule says the sale names a buyer; xNome the name (the fixed text in
// homologação). Nothing for other digit counts.
nfe::TDest DestinatarioDaVenda(std::string_view nf_cpf, std::string_view nf_nome, int tpAmb);

// infCpl: the observations (the SAT rule) and the approximate-tax text joined by one
// blank, blank parts left out.
std::string InformacoesComplementaresNfce(const std::string& observacoes,
                                          const std::string& tributos);

}  // namespace tarvik::model
