#include "model/calcula_impostos.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>

#include "base/number_format.h"
#include "base/text.h"
#include "ibpt/tabelas_ibpt.h"
#include "model/sale_mapping.h"

namespace tarvik::model {
namespace {

using base::Currency;

// "R$ 14,46": the pt-BR currency format, two decimals.
std::string format_currency(Currency value) {
  std::string amount = base::FormatBR(value < Currency() ? -value : value, 2);
  return (value < Currency() ? "-R$ " : "R$ ") + amount;
}

// The pt-BR number format with four significant digits and two decimals: rounded to
// whichever is coarser, then written with two decimals ("16,07", "1.235,00").
std::string format_percentage(double value) {
  double magnitude = std::fabs(value);
  int integer_digits = magnitude >= 1 ? static_cast<int>(std::floor(std::log10(magnitude))) + 1 : 0;
  int decimals = std::min(2, 4 - integer_digits);
  if (decimals < 2) {
    double scale = std::pow(10.0, decimals);
    value = std::round(value * scale) / scale;
  }
  return base::FormatBR(value, 2);
}

}  // namespace

bool CalculaImpostos(TDataModule1& module, int32_t MOVTO_Codigo, const std::filesystem::path& pasta,
                     Currency& TotalValor, Currency& TotalImposto, double& PercentualImposto,
                     std::string& MensagemSaida, ibpt::TTabelasIBPT* tabelas) {
  MensagemSaida.clear();
  bool filtra_tipo = NivelSomenteProdutos(module.IBQ_Empresa.FieldByName("NIVEL").AsInteger());
  TDataSet& query = module.IBQ_PesqAux;
  std::vector<std::string> sql = {
      "select a.vlr_desc, a.vlr_acres, a.vlr_total as vlr_total_nota,",
      " \t  b.codmov, b.item, b.cod_prod,  b.quant, b.vlr_unit, b.vlr_total, c.ncm",
      "from   movto a",
      "left join movit b on a.codigo = b.codmov",
      "left join produto c on b.cod_prod = c.codigo",
      "where   a.CODIGO = :movto_cod",
  };
  if (filtra_tipo) sql.push_back("        and c.FLG_TIPO = :flg_tipo");
  query.SetSQL(std::move(sql));
  query.ParamByName("movto_cod").SetAsInteger(MOVTO_Codigo);
  if (filtra_tipo) query.ParamByName("flg_tipo").SetAsString("P");
  query.Open();
  query.First();

  // Every item value is scaled by the sale's total over its subtotal before discount
  // and addition, so that item values adding up to the subtotal add up to the total.
  Currency total = Currency::FromDouble(query.FieldByName("vlr_total_nota").AsFloat());
  Currency subtotal = total - Currency::FromDouble(query.FieldByName("vlr_acres").AsFloat()) +
                      Currency::FromDouble(query.FieldByName("vlr_desc").AsFloat());
  // No item qualified (or a sale worth nothing): no approximate tax, the coupon goes on.
  if (subtotal.IsZero()) return false;
  double percDescAcresc = static_cast<double>(total.raw()) / static_cast<double>(subtotal.raw());

  std::string MensagemErro;
  Currency soma_valor, soma_imposto, valor_item, imposto_item;
  try {
    const std::filesystem::path arquivo = pasta / "IBPTax" / "IBPTax.csv";
    std::shared_ptr<const ibpt::TPdvIBPTax> guardada;
    if (tabelas)
      guardada = tabelas->Abrir(arquivo);
    else
      module.PdvIBPTax1.AbrirTabela(arquivo);
    const ibpt::TPdvIBPTax& tabela = guardada ? *guardada : module.PdvIBPTax1;
    for (query.First(); !query.Eof(); query.Next()) {
      // The digits, as the coupon carries the NCM: an NCM stored with its dots would
      // otherwise be contained in no table code.
      std::string ncm = base::Somente_Numeros(query.FieldByName("ncm").AsString());
      valor_item = Currency::FromDouble(query.FieldByName("vlr_total").AsFloat() * percDescAcresc);
      std::string ex, descricao;
      int tipo = 0;
      double aliqFedNac = 0, aliqFedImp = 0, aliqEstadual = 0, aliqMunicipal = 0;
      if (tabela.Procurar(ncm, ex, descricao, tipo, aliqFedNac, aliqFedImp, aliqEstadual,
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
    if (soma_valor.IsZero()) {
      MensagemSaida.clear();
      return false;
    }
    TotalValor = soma_valor;
    TotalImposto = soma_imposto;
    PercentualImposto =
        static_cast<double>(soma_imposto.raw()) / static_cast<double>(soma_valor.raw()) * 100;
    MensagemSaida = "Valor Aprox Tributos " + format_currency(TotalImposto) + " (" +
                    format_percentage(PercentualImposto) + "%) -  Fonte IBPT";
    return true;
  } catch (const std::exception&) {
    // A table that cannot be read, a row that cannot: the coupon carries no tax.
    MensagemSaida.clear();
    return false;
  }
}

}  // namespace tarvik::model
