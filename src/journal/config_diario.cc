#include "journal/config_diario.h"

#include <exception>
#include <optional>

#include "base/ini_file.h"
#include "base/number_parse.h"
#include "base/text.h"

namespace tarvik::journal {

TConfigDiario LerConfigDiario(const std::filesystem::path& pasta) {
  TConfigDiario config;
  config.Arquivo = pasta / "TarvikDiario.db";
  std::optional<base::IniFile> ini;
  try {
    ini = base::IniFile::Load(pasta / "DudezeRuduz.ini");
  } catch (const std::exception&) {
  }
  if (!ini) return config;
  const std::string arquivo =
      base::ReplaceAll(base::Trim(ini->ReadString("Diario", "Arquivo", "")), "\\", "/");
  if (!arquivo.empty()) config.Arquivo = pasta / arquivo;  // an absolute path stays itself
  const int segundos = base::StrToIntDef(ini->ReadString("Diario", "IntervaloRecuperacao", ""), 0);
  if (segundos > 0) config.IntervaloRecuperacao = std::chrono::seconds(segundos);
  return config;
}

}  // namespace tarvik::journal
