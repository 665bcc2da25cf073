// tarvik-tool nfce inutilizar SERIE INICIO FIM JUSTIFICATIVA [--ini PASTA]: voids a range of
// NFC-e numbers never issued, with the [NFCe] settings of PASTA/DudezeRuduz.ini (default: the
// current folder) and the CNPJ of its company's row. When homologated, the procInutNFe goes
// to PASTA/Inutilizacoes/<Id>-procInutNFe.xml and the journal's numbering of the série moves
// past FIM, so that no voided number is ever issued (also when the answer is lost: the
// range may have been voided).
#include <cstdio>
#include <filesystem>
#include <optional>

#include "base/date_time.h"
#include "base/file_util.h"
#include "base/number_parse.h"
#include "base/text.h"
#include "db/data_set.h"
#include "journal/diario.h"
#include "model/config_nfce.h"
#include "model/data_module.h"
#include "model/sat.h"
#include "nfe/cliente_autoridade.h"
#include "nfe/inutilizacao.h"
#include "tool/command.h"

namespace tarvik::tool {

namespace fs = std::filesystem;

int RunNfceInutilizar(const Args& args) {
  std::vector<std::string> posicionais;
  fs::path pasta = fs::current_path();
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--ini" && i + 1 < args.size())
      pasta = args[++i];
    else if (posicionais.size() < 4 && args[i].rfind("--", 0) != 0)
      posicionais.push_back(args[i]);
    else
      return kBadUsage;
  }
  if (posicionais.size() != 4) return kBadUsage;
  const std::optional<int> serie = base::ParseInt(posicionais[0]);
  const std::optional<int> inicio = base::ParseInt(posicionais[1]);
  const std::optional<int> fim = base::ParseInt(posicionais[2]);
  if (!serie || !inicio || !fim) return kBadUsage;

  model::TSat sat(pasta);
  sat.CriarDataModule();
  sat.AbrirVenda(model::TPedido{0, ""});  // the configured company; no sale is needed
  model::TConfiguracao config = sat.Config();
  model::AncorarCaminhos(config.Nfce, pasta);

  nfe::TInutilizacao inutilizacao;
  inutilizacao.tpAmb = static_cast<int>(config.Nfce.Ambiente);
  inutilizacao.cUF = config.Nfce.UF;
  inutilizacao.ano = base::DecodeDate(base::Now()).year % 100;
  inutilizacao.CNPJ = base::Somente_Numeros(sat.IBQ_Empresa->FieldByName("CNPJ").AsString());
  inutilizacao.serie = *serie;
  inutilizacao.nNFIni = *inicio;
  inutilizacao.nNFFin = *fim;
  inutilizacao.xJust = posicionais[3];
  nfe::ConferirInutilizacao(inutilizacao);
  // The journal must take the new numbering once the authority voids the range: it is
  // checked before anything is sent.
  journal::TDiario diario(config.Diario.Arquivo);
  if (!diario.Disponivel()) {
    std::fprintf(stderr, "diário indisponível (%s): nada foi enviado\n", diario.Problema().c_str());
    return 1;
  }

  // Numbers the authority voided, or may have voided, are never issued.
  auto avancar_diario = [&]() {
    try {
      diario.AvancarNumeracaoNfce(inutilizacao.serie, inutilizacao.nNFFin + 1);
      return true;
    } catch (const std::exception& e) {
      std::fprintf(stderr, "o diário não passou a numeração da série %d para depois de %d: %s\n",
                   inutilizacao.serie, inutilizacao.nNFFin, e.what());
      return false;
    }
  };

  nfe::TClienteAutoridade cliente(config.Nfce);
  auto resultado = cliente.Inutilizar(inutilizacao);
  if (!resultado.Ok()) {
    std::fprintf(stderr, "%s: %s\n", nfe::TextoDesfecho(resultado.desfecho),
                 resultado.erro.c_str());
    if (resultado.desfecho == nfe::TDesfecho::Incerta && avancar_diario())
      std::fprintf(stderr,
                   "a faixa pode ter sido inutilizada: a numeração do diário passou para depois "
                   "de %d; execute o comando de novo para confirmar\n",
                   inutilizacao.nNFFin);
    return 1;
  }
  const nfe::TRetInutNFe& ret = resultado.retorno.ret;
  std::printf("cStat: %d\nxMotivo: %s\n", ret.cStat, ret.xMotivo.c_str());
  if (!ret.Homologada()) return 1;
  std::printf("nProt: %s\ndhRecbto: %s\n", ret.nProt.c_str(), ret.dhRecbto.c_str());
  // The journal first: a file that cannot be written must not let a voided number out.
  const bool diario_avancado = avancar_diario();
  const fs::path destino = pasta / "Inutilizacoes" / (inutilizacao.Id() + "-procInutNFe.xml");
  fs::create_directories(destino.parent_path());
  base::WriteFileAtomic(destino, resultado.retorno.procInutNFe);
  std::printf("procInutNFe: %s\n", destino.string().c_str());
  return diario_avancado ? 0 : 1;
}

}  // namespace tarvik::tool
