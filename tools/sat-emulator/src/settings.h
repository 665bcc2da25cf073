// The emulator's configuration, read from its INI file on every call.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace satemu {

// Answer-altering faults; each count is the number of coming calls it affects
// (negative: every call), re-armed whenever the INI file or the value changes.
struct FaultSettings {
  int delay_ms = 0;
  int busy = 0;
  int unknown_error = 0;
  int other_session = 0;
  int empty_answer = 0;
  int not_pipe = 0;
  int truncated_base64 = 0;
  int lost_answer = 0;
  int hang = 0;                       // the call runs the command, then never returns
  int abort_call = 0;                 // the call runs the command, then aborts the process
  std::vector<std::string> commands;  // empty: faults apply to every command
  bool AppliesTo(const std::string& command) const;
};

struct ObsFisco {
  std::string xCampo;
  std::string xTexto;
};

struct Settings {
  std::string ini_path;
  int64_t ini_stamp = 0;  // modification time in nanoseconds, arms the fault counts

  // [Equipamento]
  std::string serial;  // nserieSAT, 9 digits
  std::string activation_code;
  std::string emergency_code;
  std::string cuf = "35";
  std::string tp_amb = "2";
  std::string versao_sb = "010000";
  std::string layout_version = "0.08";
  std::vector<std::string> accepted_versions = {"0.07", "0.08"};
  int64_t max_total_cents = 1000000;
  std::string state_dir;       // absolute
  std::string sale_schema;     // absolute, empty: no XSD check
  bool answer_utf8 = false;    // default answers in Windows-1252
  int64_t clock_offset_s = 0;  // added to the host's clock: the device's clock

  // [Vinculacao]
  std::string cnpj_software_house;
  std::string sign_ac;

  // [Emitente]
  std::string cnpj, ie, xNome, xFant, xLgr, nro, xCpl, xBairro, xMun, cep;
  std::string cRegTrib = "3";

  std::vector<ObsFisco> obs_fisco;  // [Fisco]
  FaultSettings faults;             // [Falhas]
};

// The INI named by SAT_EMULADOR_CONFIG, else "sat-emulador.ini" in the working folder.
std::string ConfigPath();

// Reads the settings; on failure returns false with a message in `error`.
bool LoadSettings(const std::string& path, Settings* settings, std::string* error);

}  // namespace satemu
