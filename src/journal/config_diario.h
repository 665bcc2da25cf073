// Where the journal lives and how often open entries are retried ([Diario] section of
// DudezeRuduz.ini).
#pragma once

#include <chrono>
#include <filesystem>

namespace tarvik::base {
class IniFile;
}

namespace tarvik::journal {

struct TConfigDiario {
  // [Diario] Arquivo, relative to the working folder; default "TarvikDiario.db".
  std::filesystem::path Arquivo;
  // [Diario] IntervaloRecuperacao, seconds between background recoveries; default 30.
  std::chrono::seconds IntervaloRecuperacao{30};
  // [Diario] IntervaloEmail, seconds before the background tries again a customer's
  // mail still owed (a request may be sending it meanwhile); default 600.
  std::chrono::seconds IntervaloEmail{600};
};

// Reads the settings from `ini`, the DudezeRuduz.ini of the working folder `pasta`; keys
// it lacks give the defaults.
TConfigDiario LerConfigDiario(const std::filesystem::path& pasta, const base::IniFile& ini);

}  // namespace tarvik::journal
