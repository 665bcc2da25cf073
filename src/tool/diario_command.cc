// tarvik-tool diario [PASTA] [--limite N]: the journal of issues of the installation
// whose working folder is PASTA (default: the current one), open entries first, one
// line per entry with tab-separated fields.
#include <cstdio>
#include <filesystem>
#include <string>

#include "base/ini_file.h"
#include "base/number_parse.h"
#include "journal/config_diario.h"
#include "journal/diario.h"
#include "tool/command.h"

namespace tarvik::tool {

namespace {

// A field on one line: tabs and line breaks of error texts become blanks.
std::string campo(std::string texto) {
  for (char& c : texto)
    if (c == '\t' || c == '\r' || c == '\n') c = ' ';
  return texto;
}

}  // namespace

int RunDiario(const Args& args) {
  std::filesystem::path pasta = std::filesystem::current_path();
  int limite = 100;
  bool pasta_dada = false;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--limite" && i + 1 < args.size()) {
      limite = base::StrToIntDef(args[++i], 0);
      if (limite <= 0) return kBadUsage;
    } else if (!pasta_dada && args[i].rfind("--", 0) != 0) {
      pasta = args[i];
      pasta_dada = true;
    } else {
      return kBadUsage;
    }
  }
  const journal::TConfigDiario config =
      journal::LerConfigDiario(pasta, base::IniFile::LoadOrEmpty(pasta / "DudezeRuduz.ini"));
  if (!std::filesystem::exists(config.Arquivo)) {
    std::fprintf(stderr, "diário não encontrado: %s\n", config.Arquivo.c_str());
    return 1;
  }
  journal::TDiario diario(config.Arquivo);
  std::printf("id\testado\tcodmov\tempresa\tsessao\tcriada\talterada\tchave\tobservacao\n");
  for (const journal::TEmissao& e : diario.Listar(limite)) {
    std::printf("%lld\t%s\t%d\t%s\t%06d\t%s\t%s\t%s\t%s\n", static_cast<long long>(e.Id),
                journal::NomeEstado(e.Estado), e.Codmov, e.Empresa.c_str(), e.Sessao,
                e.Criada.c_str(), e.Alterada.c_str(), e.Chave.c_str(), campo(e.Observacao).c_str());
  }
  return 0;
}

}  // namespace tarvik::tool
