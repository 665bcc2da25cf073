// TSat::CalculaImpostos: the approximate tax of a sale (Lei 12.741) from the IBPT table:
// every item's value after its share of the sale's discount and addition, times the
// federal rate for national goods of its NCM.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "base/number_format.h"
#include "base/text.h"
#include "ibpt/pdv_ibptax.h"
#include "model/data_set.h"
#include "model/sale_mapping.h"
#include "model/sat.h"

namespace tarvik::model {
namespace {

using base::Currency;

// The tax as currency in the pt-BR form: "R$ 1.234,56", "-R$ 0,50".
std::string FormatarMoeda(Currency value) {
  if (value < Currency()) return "-R$ " + base::FormatBR(-value, 2);
  return "R$ " + base::FormatBR(value, 2);
}

// A number with four significant digits, then shown with two decimals and thousands
// separators in the pt-BR form: 16.00321 gives "16,00", 1234.56 gives "1.235,00".
std::string FormatarPercentual(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3e", value);
  return base::FormatBR(std::strtod(text, nullptr), 2);
}

}  // namespace

bool TSat::CalculaImpostos(int32_t MOVTO_Codigo, Currency& TotalValor, Currency& TotalImposto,
                           double& PercentualImposto, std::string& MensagemSaida) {
  MensagemSaida.clear();
  const bool somente_produtos =
      NivelSomenteProdutos(IBQ_Empresa->FieldByName("NIVEL").AsInteger());
  std::vector<std::string> sql = {
      "select a.vlr_desc, a.vlr_acres, a.vlr_total as vlr_total_nota,",
      " \t  b.codmov, b.item, b.cod_prod,  b.quant, b.vlr_unit, b.vlr_total, c.ncm",
      "from   movto a",
      "left join movit b on a.codigo = b.codmov",
      "left join produto c on b.cod_prod = c.codigo",
      "where   a.CODIGO = :movto_cod",
  };
  if (somente_produtos) sql.push_back("        and c.FLG_TIPO = :flg_tipo");
  TDataSet& query = *IBQ_PesqAux;
  query.Close();
  query.SetSQL(std::move(sql));
  query.ParamByName("movto_cod").SetAsInteger(MOVTO_Codigo);
  if (somente_produtos) query.ParamByName("flg_tipo").SetAsString("P");
  query.Open();
  query.First();

  // The ratio that takes the items from the subtotal to the sale's net total. With no
  // subtotal (no item qualifies, or the sale is missing) there is nothing to tax: the
  // coupon carries zero.
  const Currency total = Currency::FromDouble(query.FieldByName("vlr_total_nota").AsFloat());
  const Currency acrescimo = Currency::FromDouble(query.FieldByName("vlr_acres").AsFloat());
  const Currency desconto = Currency::FromDouble(query.FieldByName("vlr_desc").AsFloat());
  const Currency subtotal = total - acrescimo + desconto;
  if (subtotal.IsZero()) return false;
  const double percDescAcresc = total.ToDouble() / subtotal.ToDouble();

  std::string MensagemErro;
  Currency soma_valor, soma_imposto, valor_item, imposto_item;
  try {
    PdvIBPTax1->AbrirTabela(folder_ / "IBPTax" / "IBPTax.csv");
    std::string ex, descricao;
    int tabela = 0;
    double aliqFedNac = 0, aliqFedImp = 0, aliqEstadual = 0, aliqMunicipal = 0;
    for (query.First(); !query.Eof(); query.Next()) {
      // The digits, as the coupon carries the NCM: an NCM stored with its dots would
      // otherwise be contained in no table code.
      const std::string ncm = base::Somente_Numeros(query.FieldByName("ncm").AsString());
      valor_item = Currency::FromDouble(query.FieldByName("vlr_total").AsFloat() * percDescAcresc);
      if (PdvIBPTax1->Procurar(ncm, ex, descricao, tabela, aliqFedNac, aliqFedImp, aliqEstadual,
                               aliqMunicipal, true))
        imposto_item = Currency::FromDouble(valor_item.ToDouble() * aliqFedNac / 100);
      else
        MensagemErro += query.FieldByName("cod_prod").AsString() + ";";
      soma_valor += valor_item;
      soma_imposto += imposto_item;
    }
    if (!MensagemErro.empty()) {
      MensagemSaida = MensagemErro;
      return false;
    }
    if (soma_valor.IsZero()) return false;  // no percentage of nothing
    TotalValor = soma_valor;
    TotalImposto = soma_imposto;
    PercentualImposto = soma_imposto.ToDouble() / soma_valor.ToDouble() * 100;
    MensagemSaida = "Valor Aprox Tributos " + FormatarMoeda(TotalImposto) + " (" +
                    FormatarPercentual(PercentualImposto) + "%) -  Fonte IBPT";
    return true;
  } catch (const std::exception&) {
    MensagemSaida.clear();
    return false;
  }
}

}  // namespace tarvik::model
