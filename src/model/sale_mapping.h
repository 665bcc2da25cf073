// The rules by which values of a recorded sale become values of its coupon: the buyer,
// the bar code, the ICMS origin and codes, PIS and COFINS codes, the subtotal discount
// or addition, the payments and the additional information. GerarSat applies them to
// the rows of the ERP database; they hold no state.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/currency.h"
#include "cfe/conversao.h"

namespace tarvik::model {

using base::Currency;

// Whether MOVTO.NF_CPF names a buyer: not empty, not "00000000000", not "000.000.000-00".
bool CompradorIdentificado(std::string_view nf_cpf);

// The cEAN of a bar code: the code as stored when its length without blanks at both ends
// is 7 to 13 and it does not begin with "00"; otherwise empty.
std::string CodigoEAN(const std::string& cod_barra);

// ICMS origin from the first character of COD_CST ("0", "1", "2"; otherwise oeNacional)
// and CST from its second and third characters (the 14 codes of the sale; otherwise
// cst00).
cfe::TOrigemMercadoria OrigemDoCST(std::string_view cod_cst);
cfe::TCSTIcms CSTDoCST(std::string_view cod_cst);

// Whole-text comparisons with the codes of each table; anything else gives the default
// (csosnVazio, pis01, cof01).
cfe::TCSOSNIcms CSOSNDoProduto(std::string_view cod_csosn);
cfe::TCstPis CstPisDoProduto(std::string_view cst_pis);
cfe::TCstCofins CstCofinsDoProduto(std::string_view cst_cofins);

// Whether a company's EMPRESA.FLG_SIMPLES puts it in the Simples Nacional: exactly "S".
bool SimplesNacional(std::string_view flg_simples);

// Whether a company's NIVEL limits the approximate tax to products of FLG_TIPO "P".
bool NivelSomenteProdutos(int nivel);

// Discount and addition on the subtotal. The discount less what negative items already
// take off (desconto + negativos) is netted against the addition when both are above
// zero; otherwise both are passed on as they are.
struct DescontoAcrescimo {
  Currency vDescSubtot;
  Currency vAcresSubtot;
};
DescontoAcrescimo DescontoAcrescimoSubtotal(double vlr_desc, double vlr_acres,
                                            double total_negativos);

// The payment columns of a MOVTO row, as read (nulls as zero).
struct PagamentosVenda {
  double VLR_TOTAL = 0;
  double VLR_DINH = 0;
  double VLR_OUTROS = 0;
  double VLR_CHVISTA = 0;
  double VLR_CHPRE = 0;
  double VLR_CARTAO = 0;
  double VLR_DEBITO = 0;
  double VLR_PRAZO = 0;
  int TIPO_RECEB = 0;
};

struct Pagamento {
  cfe::TCodigoMP cMP = cfe::mpDinheiro;
  Currency vMP;
  friend bool operator==(const Pagamento&, const Pagamento&) = default;
};

// The coupon's payment entries in their order: one per kind that was paid (cash and
// other means together, both cheques together, credit card, debit card, store credit);
// when no column is above zero, one entry of the sale total whose kind TIPO_RECEB gives.
std::vector<Pagamento> PagamentosDaVenda(const PagamentosVenda& venda);

// The method of payment that TIPO_RECEB stands for (0 cash, 1 store credit, 2 and 3
// cheque, 4 credit card, anything else cash).
cfe::TCodigoMP MeioDoTipoReceb(int tipo_receb);

// InfAdic.infCpl: the three observations joined by single blanks, empty ones included.
std::string InformacoesComplementares(const std::string& observ1, const std::string& observ2,
                                      const std::string& observ3);

}  // namespace tarvik::model
