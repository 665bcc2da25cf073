// Any bytes as an IBPT table file: AbrirTexto reads rows or raises EPdvIBPTax (a file
// without a line). Every line it keeps is UTF-8, every row is found again by its own
// code, the same row whether the look-up comes before Itens() or after, and the rows'
// texts stay readable while the table lives. Anything else (another exception, a crash,
// a leak, undefined behaviour) is a finding.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/code_page.h"
#include "base/text.h"
#include "ibpt/pdv_ibptax.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using tarvik::ibpt::TPdvIBPTax;
  using tarvik::ibpt::TPdvIBPTaxRegistro;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  TPdvIBPTax tabela;
  try {
    tabela.AbrirTexto(bytes);
  } catch (const tarvik::ibpt::EPdvIBPTax&) {
    return 0;
  }
  // The same bytes, looked up before anything else reads their rows.
  TPdvIBPTax antes;
  antes.AbrirTexto(bytes);
  std::vector<const TPdvIBPTaxRegistro*> achados;
  for (const auto& row : tabela.Itens())
    if (!row.NCM.empty()) achados.push_back(antes.Localizar(row.NCM, true));
  auto posicao = [](const TPdvIBPTax& t, const TPdvIBPTaxRegistro* row) {
    const auto& itens = t.Itens();
    size_t at = 0;
    while (at < itens.size() && &itens[at] != row) ++at;
    return at;
  };
  size_t n = 0;
  for (const auto& row : tabela.Itens()) {
    if (row.NCM.empty()) continue;
    if (posicao(antes, achados[n++]) != posicao(tabela, tabela.Localizar(row.NCM, true)))
      __builtin_trap();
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
