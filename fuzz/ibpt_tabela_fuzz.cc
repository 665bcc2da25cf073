// Any bytes as an IBPT table file: AbrirTexto reads rows or raises EPdvIBPTax (a file
// without a line). Every line it keeps is UTF-8, every row is found again by its own
// code, and the rows' texts stay readable while the table lives. Anything else (another
// exception, a crash, a leak, undefined behaviour) is a finding.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/code_page.h"
#include "base/text.h"
#include "ibpt/pdv_ibptax.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using tarvik::ibpt::TPdvIBPTax;
  TPdvIBPTax tabela;
  try {
    tabela.AbrirTexto(std::string(reinterpret_cast<const char*>(data), size));
  } catch (const tarvik::ibpt::EPdvIBPTax&) {
    return 0;
  }
  for (std::string_view line : tabela.Arquivo())
    if (!tarvik::base::IsValidUtf8(line)) __builtin_trap();
  for (const auto& row : tabela.Itens()) {
    if (!tarvik::base::IsValidUtf8(row.Descricao) || !tarvik::base::IsValidUtf8(row.Excecao))
      __builtin_trap();
    if (row.NCM.empty()) continue;
    const auto* found = tabela.Localizar(row.NCM, false);
    if (!found || !tarvik::base::SameText(found->NCM, row.NCM)) __builtin_trap();
    if (!tabela.Localizar(row.NCM, true)) __builtin_trap();
  }
  if (!tabela.Itens().empty()) {
    std::string ex, descricao;
    int kind = 0;
    double nacional = 0, importado = 0, estadual = 0, municipal = 0;
    tabela.Procurar(tabela.Itens().back().NCM, ex, descricao, kind, nacional, importado, estadual,
                    municipal, true);
  }
  return 0;
}
