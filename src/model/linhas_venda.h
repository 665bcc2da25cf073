// Values read from the sale's rows the same way for the coupon and the NFC-e: the CFOP
// of an item's tax rule and the payment columns.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "model/data_module.h"
#include "model/sale_mapping.h"

namespace tarvik::model {

// CFOP_DENTRO of the tax rule `cod_trib` ("" without a TRIBUTO row), looked up on
// `query` once per rule of the sale.
class CfopDosTributos {
 public:
  explicit CfopDosTributos(TDataSet& query) : query_(query) {}

  const std::string& Cfop(int32_t cod_trib) {
    auto found = cfop_.find(cod_trib);
    if (found != cfop_.end()) return found->second;
    query_.Close();
    query_.SetSQL({"select cfop_dentro from tributo where codigo = :codigo "});
    query_.ParamByName("codigo").SetAsInteger(cod_trib);
    query_.Open();
    return cfop_[cod_trib] = query_.FieldByName("CFOP_DENTRO").AsString();
  }

 private:
  TDataSet& query_;
  std::map<int32_t, std::string> cfop_;
};

// The payment columns of the MOVTO row.
inline PagamentosVenda PagamentosDoMovto(const TDataSet& movto) {
  auto number = [&](const char* column) { return movto.FieldByName(column).AsFloat(); };
  PagamentosVenda v;
  v.VLR_TOTAL = number("VLR_TOTAL");
  v.VLR_DINH = number("VLR_DINH");
  v.VLR_OUTROS = number("VLR_OUTROS");
  v.VLR_CHVISTA = number("VLR_CHVISTA");
  v.VLR_CHPRE = number("VLR_CHPRE");
  v.VLR_CARTAO = number("VLR_CARTAO");
  v.VLR_DEBITO = number("VLR_DEBITO");
  v.VLR_PRAZO = number("VLR_PRAZO");
  v.TIPO_RECEB = movto.FieldByName("TIPO_RECEB").AsInteger();
  return v;
}

}  // namespace tarvik::model
