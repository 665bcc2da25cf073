/*
 * Loads the emulator's settings from its INI file into a Settings object. Many keys fall back to
 * the value the object already holds, and others fall back to fixed defaults given here. Relative
 * folder and schema paths are resolved against the INI file's own folder. The path and
 * modification stamp are recorded, and the fault counts are read from [Falhas]. An unreadable file
 * or an invalid ValorMaximo stops the load with a message, and fields read before the failure stay
 * written.
 */
#include "settings.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "amount.h"
#include "file_stamp.h"
#include "ini.h"

namespace satemu {
namespace {

namespace fs = std::filesystem;

// Splits a list on commas, semicolons and whitespace, so "0.07, 0.08;0.09" gives three words.
std::vector<std::string> Words(const std::string& text) {
  std::string spaced = text;
  std::replace(spaced.begin(), spaced.end(), ',', ' ');
  std::replace(spaced.begin(), spaced.end(), ';', ' ');
  std::istringstream in(spaced);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// An empty path stays empty, meaning not set. A relative path is joined to the INI's folder and
// normalised.
std::string Resolve(const fs::path& base, const std::string& path) {
  if (path.empty()) return "";
  fs::path p(path);
  return (p.is_absolute() ? p : base / p).lexically_normal().string();
}

}  // namespace

bool FaultSettings::AppliesTo(const std::string& command) const {
  // An empty list applies the faults to every command; otherwise names are compared
  // case-insensitively.
  if (commands.empty()) return true;
  for (const auto& c : commands) {
    if (Lower(c) == Lower(command)) return true;
  }
  return false;
}

std::string ConfigPath() {
  const char* env = std::getenv("SAT_EMULADOR_CONFIG");
  // An empty variable is treated the same as an unset one.
  return env && *env ? env : "sat-emulador.ini";
}

bool LoadSettings(const std::string& path, Settings* s, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = "Arquivo de configuração do emulador não encontrado: " + path;
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  Ini ini = Ini::Parse(text.str());

  int64_t stamp = FileStamp(path);
  // A negative stamp, which means the file could not be stamped, keeps the previous one.
  if (stamp >= 0) s->ini_stamp = stamp;
  s->ini_path = path;
  fs::path base = fs::absolute(fs::path(path)).parent_path();

  const std::string eq = "Equipamento";
  s->serial = ini.Get(eq, "NumeroSerie", "900000001");
  s->activation_code = ini.Get(eq, "CodigoAtivacao");
  s->emergency_code = ini.Get(eq, "CodigoEmergencia");
  // These keys default to the value already in the Settings object.
  s->cuf = ini.Get(eq, "cUF", s->cuf);
  s->tp_amb = ini.Get(eq, "Ambiente", s->tp_amb);
  s->versao_sb = ini.Get(eq, "VersaoSB", s->versao_sb);
  s->layout_version = ini.Get(eq, "VersaoLayout", s->layout_version);
  std::vector<std::string> accepted = Words(ini.Get(eq, "VersoesAceitas"));
  // An empty or absent list keeps the current accepted versions.
  if (!accepted.empty()) s->accepted_versions = accepted;
  std::string max_total = ini.Get(eq, "ValorMaximo");
  // ValorMaximo is parsed at scale 2, so "10000.00" gives 1000000 cents.
  if (!max_total.empty() && !ParseDecimal(max_total, 2, &s->max_total_cents)) {
    *error = "Valor inválido em [Equipamento] ValorMaximo: " + max_total;
    return false;
  }
  s->state_dir = Resolve(base, ini.Get(eq, "PastaEstado", "sat-emulador-estado"));
  s->sale_schema = Resolve(base, ini.Get(eq, "EsquemaVenda"));
  // Only "utf-8", in any case, selects UTF-8; every other value keeps Windows-1252.
  s->answer_utf8 = Lower(ini.Get(eq, "CodificacaoResposta", "windows-1252")) == "utf-8";
  // AjusteRelogio is in minutes and is stored as seconds.
  s->clock_offset_s = ini.GetInt(eq, "AjusteRelogio", 0) * 60;

  s->cnpj_software_house = ini.Get("Vinculacao", "CNPJSoftwareHouse");
  s->sign_ac = ini.Get("Vinculacao", "AssinaturaAC");

  const std::string em = "Emitente";
  s->cnpj = ini.Get(em, "CNPJ");
  s->ie = ini.Get(em, "IE");
  s->xNome = ini.Get(em, "xNome", "EMULADOR SAT - SEM VALOR FISCAL");
  s->xFant = ini.Get(em, "xFant");
  s->xLgr = ini.Get(em, "xLgr", "RUA DO EMULADOR");
  s->nro = ini.Get(em, "nro");
  s->xCpl = ini.Get(em, "xCpl");
  s->xBairro = ini.Get(em, "xBairro", "CENTRO");
  s->xMun = ini.Get(em, "xMun", "SAO PAULO");
  s->cep = ini.Get(em, "CEP", "01001000");
  s->cRegTrib = ini.Get(em, "cRegTrib", s->cRegTrib);

  // Reads ObsFisco1 to ObsFisco10 as "field|text", split at the first bar and trimmed. Empty
  // entries and entries without a bar are skipped.
  for (int i = 1; i <= 10; ++i) {
    std::string value = ini.Get("Fisco", "ObsFisco" + std::to_string(i));
    if (value.empty()) continue;
    size_t bar = value.find('|');
    if (bar == std::string::npos) continue;
    s->obs_fisco.push_back({Trim(value.substr(0, bar)), Trim(value.substr(bar + 1))});
  }

  const std::string fa = "Falhas";
  FaultSettings& f = s->faults;
  // The delay is clamped to 0 through 600000 ms; the other counts are not clamped.
  f.delay_ms = static_cast<int>(std::clamp<long long>(ini.GetInt(fa, "AtrasoMs", 0), 0, 600000));
  f.busy = static_cast<int>(ini.GetInt(fa, "Ocupado", 0));
  f.unknown_error = static_cast<int>(ini.GetInt(fa, "ErroDesconhecido", 0));
  f.other_session = static_cast<int>(ini.GetInt(fa, "OutraSessao", 0));
  f.empty_answer = static_cast<int>(ini.GetInt(fa, "RespostaVazia", 0));
  f.not_pipe = static_cast<int>(ini.GetInt(fa, "RespostaInvalida", 0));
  f.truncated_base64 = static_cast<int>(ini.GetInt(fa, "Base64Truncado", 0));
  f.lost_answer = static_cast<int>(ini.GetInt(fa, "RespostaPerdida", 0));
  f.hang = static_cast<int>(ini.GetInt(fa, "Travar", 0));
  f.abort_call = static_cast<int>(ini.GetInt(fa, "Abortar", 0));
  // Command names use the same separators as VersoesAceitas.
  f.commands = Words(ini.Get(fa, "Comandos"));
  return true;
}

}  // namespace satemu
