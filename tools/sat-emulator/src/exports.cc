// The sixteen functions of the SAT vendor library, with C linkage. Each call reads
// the INI file, takes the state folder's lock (a call that finds it taken answers
// the family's busy code, as a device busy with another command does), applies the
// fault settings and runs the command. The returned text belongs to the library and
// stays valid until the next call on the same thread.
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>
#include <thread>
#include <type_traits>

#include "answer.h"
#include "crypto.h"
#include "device.h"
#include "local_time.h"
#include "sat/comandos.h"
#include "settings.h"
#include "state_folder.h"

// The vendors' convention on Windows: __stdcall, exported by plain name (the
// library is linked with --kill-at).
#if defined(_WIN32)
#define SAT_EXPORT extern "C" __declspec(dllexport)
// SAT_CALL is also used by PonteiroSat below, so the static checks compare against the same
// calling convention the exports get; on other platforms it is empty and only the signature is
// compared.
#define SAT_CALL __stdcall
#else
// Outside Windows each export gets default visibility, so it stays exported even when the build
// hides symbols by default.
#define SAT_EXPORT extern "C" __attribute__((visibility("default")))
#define SAT_CALL
#endif

namespace satemu {
namespace {

// Backing store of every returned const char*. Each thread has its own string, so a call
// overwrites only the text earlier handed to that same thread.
thread_local std::string tls_answer;

// Null pointers from the caller become empty strings, so the exports below never pass a null char
// pointer on to the device methods.
std::string Str(const char* text) { return text ? text : ""; }

// A count fault fires on the coming calls it names: the state keeps how many are
// left for the INI value that armed it; a new INI date or value re-arms it.
bool Fire(StateFolder& state, const Settings& settings, const char* name, int count) {
  // Per-fault state key, for example "falha.ocupado"; its stored value has the form
  // "<ini_stamp>:<count> <left>".
  std::string key = std::string("falha.") + name;
  // Zero disables the fault and clears its counter, so turning it on again later starts afresh.
  if (count == 0) {
    state.Set(key, "");
    return false;
  }
  // A negative count fires on every call and keeps no counter.
  if (count < 0) return true;
  // The token ties the counter to both the INI stamp and the count; when either changes, the
  // stored token no longer matches and the counter restarts at count.
  std::string token = std::to_string(settings.ini_stamp) + ":" + std::to_string(count);
  std::string stored = state.Get(key);
  size_t space = stored.find(' ');
  int left = count;
  // Example with count 2: the first call finds no match, sets left = 2, stores "S:2 1" and fires.
  // The second reads 1, stores "S:2 0" and fires. The third reads 0 and returns false until the
  // INI changes.
  if (space != std::string::npos && stored.substr(0, space) == token) {
    left = std::atoi(stored.c_str() + space + 1);
  }
  if (left <= 0) return false;
  state.Set(key, token + " " + std::to_string(left - 1));
  return true;
}

// Index of the Base64 field of an answer, 0 when it has none.
size_t Base64Field(int return_code) {
  // Only these return codes carry Base64 content. Zero can mean "none" because field 0 holds the
  // session number, as OtherSession shows.
  switch (return_code) {
    case 6000:
    case 7000:
      return 6;
    case 9000:
    case 15000:
      return 5;
    default:
      return 0;
  }
}

std::string Truncate(const std::string& answer) {
  // Answers with no Base64 field, or with fewer fields than the index, come back unchanged.
  std::vector<std::string> fields = SplitFields(answer);
  size_t index = Base64Field(ReturnCode(answer));
  if (index == 0 || index >= fields.size()) return answer;
  std::string& base64 = fields[index];
  // Half the Base64 text is kept, and one more character is dropped when that half is a nonzero
  // multiple of four: 36 characters keep 18, and 40 keep 19.
  size_t keep = base64.size() / 2;
  if (keep % 4 == 0 && keep > 0) --keep;  // never a decodable length
  base64.resize(keep);
  return JoinFields(fields);
}

std::string OtherSession(const std::string& answer, int session) {
  std::vector<std::string> fields = SplitFields(answer);
  char text[16];
  // The first field becomes the next session number, zero-padded to six digits and wrapped below a
  // million: session 41 gives "000042", and 999999 gives "000000".
  std::snprintf(text, sizeof text, "%06d", (session + 1) % 1000000);
  fields[0] = text;
  return JoinFields(fields);
}

// Only the sale and the cancellation count as fiscal, which limits the lost-answer fault to those
// two commands.
bool Fiscal(const std::string& command) {
  return command == "EnviarDadosVenda" || command == "CancelarUltimaVenda";
}

// The answer in UTF-8; *utf8 tells whether it goes out so or in Windows-1252.
std::string RunCommand(const std::string& command, int family, int session,
                       const std::function<std::string(Device&)>& body, bool* utf8) {
  // Settings are read on every call, so INI edits take effect on the next command without
  // restarting the host.
  Settings settings;
  std::string error;
  // A configuration error is answered before the lock is taken, with *utf8 still as the caller set
  // it.
  if (!LoadSettings(ConfigPath(), &settings, &error)) {
    return UnknownErrorAnswer(session, family, error);
  }
  *utf8 = settings.answer_utf8;
  bool busy = false;
  // busy is tested before the null check, so a lock held by another call answers the family's busy
  // code rather than an unknown error.
  std::unique_ptr<StateFolder> state = StateFolder::Lock(settings.state_dir, &busy, &error);
  if (busy) return BusyAnswer(session, family);
  if (!state) return UnknownErrorAnswer(session, family, error);

  const FaultSettings& faults = settings.faults;
  // Faults apply only to the commands the settings select. Every Fire below sits behind this flag,
  // so calls of other commands never consume a fault counter.
  bool faulty = faults.AppliesTo(command);
  // The delay runs while the lock is held, so any call arriving meanwhile gets the busy answer.
  if (faulty && faults.delay_ms > 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(faults.delay_ms));
  }
  // The device clock is the host clock shifted by the configured offset in seconds; the same value
  // stamps the log line.
  time_t now = std::time(nullptr) + static_cast<time_t>(settings.clock_offset_s);
  std::string answer;
  std::string note;
  // The chain tries these four faults in a fixed order and stops at the first that fires. The
  // later ones are not asked, so their counters stay as they were. None of the four runs the
  // device.
  if (faulty && Fire(*state, settings, "ocupado", faults.busy)) {
    answer = BusyAnswer(session, family);
    note = "falha simulada: ocupado";
  } else if (faulty && Fire(*state, settings, "erro_desconhecido", faults.unknown_error)) {
    answer = UnknownErrorAnswer(session, family, "Erro desconhecido.");
    note = "falha simulada: erro desconhecido";
  } else if (faulty && Fire(*state, settings, "resposta_vazia", faults.empty_answer)) {
    // The answer stays empty, so the caller receives an empty string.
    note = "falha simulada: resposta vazia";
  } else if (faulty && Fire(*state, settings, "resposta_invalida", faults.not_pipe)) {
    answer = "Falha de comunicação com o equipamento SAT";
    note = "falha simulada: resposta fora do formato";
  } else {
    // The device works on the locked state. Its detail text becomes the log note unless a later
    // fault replaces it.
    Device device(settings, state.get(), session, now);
    answer = body(device);
    note = device.detail();
    int code = ReturnCode(answer);
    // Each command stores its answer under its session number, except the two session queries, so
    // a query never replaces a stored answer.
    bool own_answer =
        command != "ConsultarNumeroSessao" && command != "ConsultarUltimaSessaoFiscal";
    if (own_answer) state->StoreAnswer(session, answer);
    // The answer is dropped only after the device has done the sale or cancellation and its answer
    // was stored, so the document exists while the caller sees nothing.
    if (faulty && Fiscal(command) && (code == 6000 || code == 7000) &&
        Fire(*state, settings, "resposta_perdida", faults.lost_answer)) {
      answer.clear();
      note = "falha simulada: resposta perdida";
    }
    // Truncation and other-session are tried on the surviving answer and can both apply. An answer
    // emptied by the lost-answer fault skips them and leaves their counters untouched.
    if (faulty && !answer.empty() && Base64Field(code) &&
        Fire(*state, settings, "base64_truncado", faults.truncated_base64)) {
      answer = Truncate(answer);
      note = "falha simulada: Base64 truncado";
    }
    if (faulty && !answer.empty() && Fire(*state, settings, "outra_sessao", faults.other_session)) {
      answer = OtherSession(answer, session);
      note = "falha simulada: outra sessão";
    }
  }
  // A library that hangs or crashes in the call, after the device did its work.
  bool hang = faulty && Fire(*state, settings, "travar", faults.hang);
  // Abort is asked only when hang did not fire, so the two never happen in one call and a hang
  // does not use up an abort count.
  bool abort_call = !hang && faulty && Fire(*state, settings, "abortar", faults.abort_call);
  if (hang) note = "falha simulada: travamento";
  if (abort_call) note = "falha simulada: abortar";
  // An issue whose number cannot be kept must not be handed out: the next one
  // would repeat its number and key.
  if (!state->Save()) {
    answer = UnknownErrorAnswer(session, family, "Falha ao gravar o estado do emulador.");
    note = "estado não gravado em " + settings.state_dir;
  }
  // The log line holds local time, session, command, the return code of the final answer, and the
  // note when there is one.
  state->AppendLog(FormatLocalTime(now, "%Y%m%d%H%M%S") + "|" + std::to_string(session) + "|" +
                   command + "|" + std::to_string(ReturnCode(answer)) +
                   (note.empty() ? "" : "|" + note));
  state.reset();  // a hung call leaves the device free, as its killed process would
  if (hang) {
    // Sleeping forever in one-hour steps keeps the caller's thread blocked in the call, after the
    // lock was released.
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
  }
  // Abort ends the host process only after the state and the log line were written.
  if (abort_call) std::abort();
  return answer;
}

const char* Run(const char* command, int family, int session,
                const std::function<std::string(Device&)>& body) {
  // Stays false if the settings fail to load, or if an exception escapes before RunCommand sets
  // it, so those error answers go out in Windows-1252.
  bool utf8 = false;
  // No C++ exception crosses the C boundary; any exception becomes an unknown-error answer in the
  // command's family.
  try {
    tls_answer = RunCommand(command, family, session, body, &utf8);
  } catch (const std::exception& e) {
    tls_answer = UnknownErrorAnswer(session, family, e.what());
  } catch (...) {
    tls_answer = UnknownErrorAnswer(session, family, "Erro desconhecido.");
  }
  // Conversion happens after the catch blocks, so error texts get the same encoding as normal
  // answers.
  if (!utf8) tls_answer = ToWindows1252(tls_answer);
  return tls_answer.c_str();
}

}  // namespace
}  // namespace satemu

using satemu::Device;
using satemu::Run;
using satemu::Str;

// The second argument of Run is the command's family, the thousands of its return codes (4 gives
// the 4000 group). The lambda captures the arguments by reference, which holds because RunCommand
// uses it only within this call.
SAT_EXPORT const char* SAT_CALL AtivarSAT(int numeroSessao, int subComando,
                                          const char* codigoDeAtivacao, const char* CNPJ, int cUF) {
  return Run("AtivarSAT", 4, numeroSessao, [&](Device& d) {
    return d.AtivarSAT(subComando, Str(codigoDeAtivacao), Str(CNPJ), cUF);
  });
}

SAT_EXPORT const char* SAT_CALL ComunicarCertificadoICPBRASIL(int numeroSessao,
                                                              const char* codigoDeAtivacao,
                                                              const char* certificado) {
  return Run("ComunicarCertificadoICPBRASIL", 5, numeroSessao, [&](Device& d) {
    return d.ComunicarCertificadoICPBRASIL(Str(codigoDeAtivacao), Str(certificado));
  });
}

SAT_EXPORT const char* SAT_CALL EnviarDadosVenda(int numeroSessao, const char* codigoDeAtivacao,
                                                 const char* dadosVenda) {
  return Run("EnviarDadosVenda", 6, numeroSessao,
             [&](Device& d) { return d.EnviarDadosVenda(Str(codigoDeAtivacao), Str(dadosVenda)); });
}

SAT_EXPORT const char* SAT_CALL CancelarUltimaVenda(int numeroSessao, const char* codigoDeAtivacao,
                                                    const char* chave,
                                                    const char* dadosCancelamento) {
  return Run("CancelarUltimaVenda", 7, numeroSessao, [&](Device& d) {
    return d.CancelarUltimaVenda(Str(codigoDeAtivacao), Str(chave), Str(dadosCancelamento));
  });
}

SAT_EXPORT const char* SAT_CALL ConsultarSAT(int numeroSessao) {
  return Run("ConsultarSAT", 8, numeroSessao, [&](Device& d) { return d.ConsultarSAT(); });
}

SAT_EXPORT const char* SAT_CALL TesteFimAFim(int numeroSessao, const char* codigoDeAtivacao,
                                             const char* dadosVenda) {
  return Run("TesteFimAFim", 9, numeroSessao,
             [&](Device& d) { return d.TesteFimAFim(Str(codigoDeAtivacao), Str(dadosVenda)); });
}

SAT_EXPORT const char* SAT_CALL ConsultarStatusOperacional(int numeroSessao,
                                                           const char* codigoDeAtivacao) {
  return Run("ConsultarStatusOperacional", 10, numeroSessao,
             [&](Device& d) { return d.ConsultarStatusOperacional(Str(codigoDeAtivacao)); });
}

SAT_EXPORT const char* SAT_CALL ConsultarNumeroSessao(int numeroSessao,
                                                      const char* codigoDeAtivacao,
                                                      int cNumeroDeSessao) {
  return Run("ConsultarNumeroSessao", 11, numeroSessao, [&](Device& d) {
    return d.ConsultarNumeroSessao(Str(codigoDeAtivacao), cNumeroDeSessao);
  });
}

SAT_EXPORT const char* SAT_CALL ConsultarUltimaSessaoFiscal(int numeroSessao,
                                                            const char* codigoDeAtivacao) {
  // This query shares family 11 with ConsultarNumeroSessao, so both answer with 11000 codes.
  return Run("ConsultarUltimaSessaoFiscal", 11, numeroSessao,
             [&](Device& d) { return d.ConsultarUltimaSessaoFiscal(Str(codigoDeAtivacao)); });
}

SAT_EXPORT const char* SAT_CALL ConfigurarInterfaceDeRede(int numeroSessao,
                                                          const char* codigoDeAtivacao,
                                                          const char* dadosConfiguracao) {
  return Run("ConfigurarInterfaceDeRede", 12, numeroSessao, [&](Device& d) {
    return d.ConfigurarInterfaceDeRede(Str(codigoDeAtivacao), Str(dadosConfiguracao));
  });
}

SAT_EXPORT const char* SAT_CALL AssociarAssinatura(int numeroSessao, const char* codigoDeAtivacao,
                                                   const char* CNPJvalue,
                                                   const char* assinaturaCNPJs) {
  return Run("AssociarAssinatura", 13, numeroSessao, [&](Device& d) {
    return d.AssociarAssinatura(Str(codigoDeAtivacao), Str(CNPJvalue), Str(assinaturaCNPJs));
  });
}

SAT_EXPORT const char* SAT_CALL AtualizarSoftwareSAT(int numeroSessao,
                                                     const char* codigoDeAtivacao) {
  return Run("AtualizarSoftwareSAT", 14, numeroSessao,
             [&](Device& d) { return d.AtualizarSoftwareSAT(Str(codigoDeAtivacao)); });
}

SAT_EXPORT const char* SAT_CALL ExtrairLogs(int numeroSessao, const char* codigoDeAtivacao) {
  return Run("ExtrairLogs", 15, numeroSessao,
             [&](Device& d) { return d.ExtrairLogs(Str(codigoDeAtivacao)); });
}

SAT_EXPORT const char* SAT_CALL BloquearSAT(int numeroSessao, const char* codigoDeAtivacao) {
  return Run("BloquearSAT", 16, numeroSessao,
             [&](Device& d) { return d.BloquearSAT(Str(codigoDeAtivacao)); });
}

SAT_EXPORT const char* SAT_CALL DesbloquearSAT(int numeroSessao, const char* codigoDeAtivacao) {
  return Run("DesbloquearSAT", 17, numeroSessao,
             [&](Device& d) { return d.DesbloquearSAT(Str(codigoDeAtivacao)); });
}

SAT_EXPORT const char* SAT_CALL TrocarCodigoDeAtivacao(int numeroSessao,
                                                       const char* codigoDeAtivacaoOuEmergencia,
                                                       int opcao, const char* novoCodigo,
                                                       const char* confNovoCodigo) {
  return Run("TrocarCodigoDeAtivacao", 18, numeroSessao, [&](Device& d) {
    return d.TrocarCodigoDeAtivacao(Str(codigoDeAtivacaoOuEmergencia), opcao, Str(novoCodigo),
                                    Str(confNovoCodigo));
  });
}

// Every command of the service's table is exported above, with the table's C type in
// the vendors' convention.
template <class Assinatura>
struct PonteiroSat;
// Turns a function type from the command table into a pointer type with the exports' calling
// convention, so decltype(&export) can be compared with it directly.
template <class R, class... Argumentos>
struct PonteiroSat<R(Argumentos...)> {
  using Tipo = R(SAT_CALL*)(Argumentos...);
};
// Only the name and the signature of each table entry are checked; the other two columns are
// ignored here.
#define SATEMU_CONFERE(nome, prazo, presenca, assinatura)                         \
  static_assert(std::is_same_v<decltype(&::nome), PonteiroSat<assinatura>::Tipo>, \
                #nome ": the export differs from the command table");
// Expands to one static_assert per table command. A missing export fails to compile, and one whose
// parameter or return types differ fails with its name in the message.
TARVIK_SAT_COMANDOS(SATEMU_CONFERE)
#undef SATEMU_CONFERE
