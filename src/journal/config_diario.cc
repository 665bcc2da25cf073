/*
 * Builds TConfigDiario from the [Diario] section: the journal path under pasta with backslashes
 * turned into slashes, and two retry intervals, each kept at its default unless its key holds a
 * positive whole number of seconds.
 */
#include "journal/config_diario.h"

#include "base/ini_file.h"
#include "base/number_parse.h"
#include "base/text.h"

namespace tarvik::journal {

TConfigDiario LerConfigDiario(const std::filesystem::path& pasta, const base::IniFile& ini) {
  TConfigDiario config;
  config.Arquivo = pasta / "TarvikDiario.db";
  const std::string arquivo =
      base::ReplaceAll(base::Trim(ini.ReadString("Diario", "Arquivo", "")), "\\", "/");
  if (!arquivo.empty()) config.Arquivo = pasta / arquivo;  // an absolute path stays itself
  auto ler = [&](const char* chave, std::chrono::seconds& valor) {
    const int segundos = base::StrToIntDef(ini.ReadString("Diario", chave, ""), 0);
    if (segundos > 0) valor = std::chrono::seconds(segundos);
  };
  ler("IntervaloRecuperacao", config.IntervaloRecuperacao);
  ler("IntervaloEmail", config.IntervaloEmail);
  return config;
}

}  // namespace tarvik::journal
