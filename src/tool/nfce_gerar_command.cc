// tarvik-tool nfce gerar CODMOV [--ini PASTA]: the signed NFC-e a recorded sale would become.
// PASTA (the service's folder, default the current one) holds DudezeRuduz.ini; relative
// paths in it start there. A preview: it shows the number the journal would give next and
// takes none.
#include <cstdio>
#include <filesystem>
#include <optional>

#include "base/date_time.h"
#include "base/number_parse.h"
#include "journal/diario.h"
#include "model/config_nfce.h"
#include "model/data_module.h"
#include "model/gerar_nfce.h"
#include "model/sat.h"
#include "nfe/certificado_a1.h"
#include "nfe/chave.h"
#include "tool/command.h"

namespace tarvik::tool {

int RunNfceGerar(const Args& args) {
  std::optional<int> codmov;
  std::filesystem::path pasta = std::filesystem::current_path();
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--ini" && i + 1 < args.size())
      pasta = args[++i];
    else if (!codmov)
      codmov = base::ParseInt(args[i]);
    else
      return kBadUsage;
  }
  if (!codmov) return kBadUsage;

  model::TSat sat(pasta);
  model::TDataModule1& data_module = sat.CriarDataModule();
  sat.AbrirVenda(model::TPedido{*codmov, "", ""});
  if (data_module.IBDS_Movto.IsEmpty()) {
    std::fprintf(stderr, "venda não encontrada: %d\n", *codmov);
    return 1;
  }
  model::TConfiguracao config = sat.Config();
  model::AncorarCaminhos(config.Nfce, pasta);
  journal::TDiario diario(config.Diario.Arquivo);
  model::TNumeroNfce numero;
  numero.nNF = diario.NumeroNfcePrevisto(config.Nfce.Serie, config.Nfce.NumeroInicial);
  numero.cNF = nfe::SortearCNF(numero.nNF);
  numero.dhEmi.valor = base::Now();
  numero.dhEmi.fusoMinutos = base::UtcOffsetMinutesNow();
  nfe::TNFe nota = model::MontarNfce(sat, numero);
  const nfe::TCertificadoA1 certificado =
      nfe::TCertificadoA1::Carregar(config.Nfce.Certificado, config.Nfce.SenhaCertificado);
  const std::string xml = model::AssinarNfce(nota, config.Nfce, certificado);
  std::fwrite(xml.data(), 1, xml.size(), stdout);
  return 0;
}

}  // namespace tarvik::tool
