// tarvik-tool ibpt TABELA NCM: looks a code up in an IBPT table file the way the coupon's
// approximate tax does (by its digits, so "0901.21.00" is 09012100; the first row whose
// code contains them) and prints that row.
#include <cstdio>
#include <string>

#include "base/date_time.h"
#include "base/number_format.h"
#include "base/text.h"
#include "ibpt/pdv_ibptax.h"
#include "tool/command.h"

namespace tarvik::tool {

int RunIbpt(const Args& args) {
  if (args.size() != 2) return kBadUsage;
  ibpt::TPdvIBPTax table;
  table.AbrirTabela(args[0]);
  const ibpt::TPdvIBPTaxRegistro* row = table.Localizar(base::Somente_Numeros(args[1]), true);
  if (!row) {
    std::fprintf(stderr, "código não encontrado na tabela: %s\n", args[1].c_str());
    return 1;
  }
  auto rate = [](double value) { return base::FormatDecimal(value, 2); };
  std::printf("codigo: %s\nex: %s\ntipo: %d\ndescricao: %s\n", std::string(row->NCM).c_str(),
              std::string(row->Excecao).c_str(), static_cast<int>(row->Tabela),
              std::string(row->Descricao).c_str());
  std::printf("nacionalfederal: %s\nimportadosfederal: %s\nestadual: %s\nmunicipal: %s\n",
              rate(row->FederalNacional).c_str(), rate(row->FederalImportado).c_str(),
              rate(row->Estadual).c_str(), rate(row->Municipal).c_str());
  std::printf("vigencia: %s a %s\nchave: %s\nversao: %s\nfonte: %s\n",
              base::FormatDateTime("dd/mm/yyyy", table.VigenciaInicio()).c_str(),
              base::FormatDateTime("dd/mm/yyyy", table.VigenciaFim()).c_str(),
              table.ChaveArquivo().c_str(), table.VersaoArquivo().c_str(), table.Fonte().c_str());
  return 0;
}

}  // namespace tarvik::tool
