// tarvik-tool diario [PASTA] [--limite N]: the journal of issues (sales and
// cancellations) of the installation whose working folder is PASTA (default: the
// current one), open entries first, one line per entry with tab-separated fields.
// tarvik-tool diario [PASTA] --fechar ID --motivo TEXTO: support closes an open entry
// that blocks its sale, once the device, asked again with the installation's settings,
// says it issued nothing for the session (or no longer keeps it); the device is asked
// under the installation's lock, as an issue asks it.
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "base/ini_file.h"
#include "base/number_parse.h"
#include "base/text.h"
#include "journal/config_diario.h"
#include "journal/diario.h"
#include "model/sat.h"
#include "tool/command.h"
#include "tool/dispositivo.h"

namespace tarvik::tool {

namespace {

// A field on one line: tabs and line breaks of error texts become blanks.
std::string campo(std::string texto) {
  for (char& c : texto)
    if (c == '\t' || c == '\r' || c == '\n') c = ' ';
  return texto;
}

int fechar(journal::TDiario& diario, const std::filesystem::path& pasta, int64_t id,
           const std::string& motivo) {
  const std::optional<journal::TEmissao> emissao = diario.Entrada(id);
  if (!emissao) {
    std::fprintf(stderr, "entrada não encontrada: %lld\n", static_cast<long long>(id));
    return 1;
  }
  try {
    model::TTravaSAT trava(pasta);
    const std::unique_lock<model::TTravaSAT> dispositivo = TomarDispositivo(trava);
    model::TSat sat(pasta);
    sat.EncerrarEmissao(*emissao, diario, motivo);
  } catch (const std::exception& erro) {
    std::fprintf(stderr, "entrada %lld não encerrada: %s\n", static_cast<long long>(id),
                 campo(erro.what()).c_str());
    return 1;
  }
  std::printf("entrada %lld encerrada: %s\n", static_cast<long long>(id),
              journal::NomeEstado(diario.Entrada(id)->Estado));
  return 0;
}

}  // namespace

int RunDiario(const Args& args) {
  std::filesystem::path pasta = std::filesystem::current_path();
  int limite = 100;
  bool pasta_dada = false;
  std::optional<int64_t> id;
  std::string motivo;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--limite" && i + 1 < args.size()) {
      limite = base::StrToIntDef(args[++i], 0);
      if (limite <= 0) return kBadUsage;
    } else if (args[i] == "--fechar" && i + 1 < args.size()) {
      id = base::ParseInt(args[++i]);
      if (!id || *id <= 0) return kBadUsage;
    } else if (args[i] == "--motivo" && i + 1 < args.size()) {
      motivo = base::Trim(args[++i]);
    } else if (!pasta_dada && args[i].rfind("--", 0) != 0) {
      pasta = args[i];
      pasta_dada = true;
    } else {
      return kBadUsage;
    }
  }
  // A support close always says why; a reason closes nothing alone.
  if (id.has_value() != !motivo.empty()) return kBadUsage;
  const journal::TConfigDiario config =
      journal::LerConfigDiario(pasta, base::IniFile::LoadOrEmpty(pasta / "DudezeRuduz.ini"));
  if (!std::filesystem::exists(config.Arquivo)) {
    std::fprintf(stderr, "diário não encontrado: %s\n", config.Arquivo.string().c_str());
    return 1;
  }
  journal::TDiario diario(config.Arquivo);
  if (id) return fechar(diario, pasta, *id, motivo);
  std::printf(
      "id\testado\tcodmov\tempresa\tsessao\tcriada\talterada\tchave\tdevido\ttipo\tobservacao"
      "\ttransmissao\n");
  for (const journal::TEmissao& e : diario.Listar(limite)) {
    const std::string devido =
        std::string(e.DeveEmail ? "email " : "") + (e.DeveImpressao ? "impressao" : "");
    std::printf("%lld\t%s\t%d\t%s\t%06d\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n",
                static_cast<long long>(e.Id), journal::NomeEstado(e.Estado), e.Codmov,
                e.Empresa.c_str(), e.Sessao, e.Criada.c_str(), e.Alterada.c_str(), e.Chave.c_str(),
                base::Trim(devido).c_str(), journal::NomeTipo(e.Tipo), campo(e.Observacao).c_str(),
                journal::NomeTransmissao(e.Transmissao));
  }
  return 0;
}

}  // namespace tarvik::tool
