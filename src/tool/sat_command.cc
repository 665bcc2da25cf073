// tarvik-tool sat LIB COMANDO [ARG] [--ativacao CODIGO] [--log ARQUIVO]: runs one SAT
// command against a vendor library and prints the decoded answer and its fields.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "base/file_util.h"
#include "base/number_parse.h"
#include "base/text.h"
#include "cfe/cfe.h"
#include "sat/codigos.h"
#include "sat/pdv_sat.h"
#include "tool/command.h"

namespace tarvik::tool {
namespace {

void Field(const char* name, const std::string& value) {
  std::printf("%s: %s\n", name, value.c_str());
}

void Code(const char* name, int code, const std::string& text) {
  std::printf("%s: %d%s%s\n", name, code, text.empty() ? "" : " - ", text.c_str());
}

void PrintAnswer(const sat::TPdvSAT& pdv) {
  const sat::TPdvSATResposta& r = pdv.Resposta();
  Field("Resposta", pdv.RespostaComando());
  Field("numeroSessao", std::to_string(r.numeroSessao()));
  Code("codigoDeRetorno", r.codigoDeRetorno(), sat::MensagemCodigoRetorno(r.codigoDeRetorno()));
  if (r.codigoDeErro() != 0)
    Code("codigoDeErro", r.codigoDeErro(), sat::MotivoInvalidoVenda(r.codigoDeErro()));
  Field("mensagemRetorno", r.mensagemRetorno());
  Code("codigoSEFAZ", r.codigoSEFAZ(), r.codigoSEFAZ() > 0 ? sat::MotivocStat(r.codigoSEFAZ()) : "");
  Field("mensagemSEFAZ", r.mensagemSEFAZ());
}

void PrintStatus(const sat::TPdvSAT& pdv) {
  const sat::TPdvSATStatus& s = pdv.Status();
  Field("NSERIE", s.NSERIE);
  Field("LAN_MAC", s.LAN_MAC);
  Field("STATUS_LAN", sat::TPdvSATStatus::StatusLanToStr(s.STATUS_LAN));
  Field("NIVEL_BATERIA", sat::TPdvSATStatus::NivelBateriaToStr(s.NIVEL_BATERIA));
  Field("MT_TOTAL", s.MT_TOTAL);
  Field("MT_USADA", s.MT_USADA);
  Field("DH_ATUAL", base::FormatDateTime("dd/mm/yyyy hh:nn:ss", s.DH_ATUAL));
  Field("VER_SB", s.VER_SB);
  Field("VER_LAYOUT", s.VER_LAYOUT);
  Field("ULTIMO_CFe", s.ULTIMO_CFe);
  Field("ESTADO_OPERACAO", sat::TPdvSATStatus::EstadoOperacaoToStr(s.ESTADO_OPERACAO));
}

}  // namespace

int RunSat(const Args& args) {
  std::vector<std::string> positional;
  std::string ativacao, log;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--ativacao" || args[i] == "--log") {
      if (i + 1 == args.size()) return kBadUsage;
      std::string& option = args[i] == "--log" ? log : ativacao;
      option = args[++i];
    } else {
      positional.push_back(args[i]);
    }
  }
  if (positional.size() < 2) return kBadUsage;
  const std::string& comando = positional[1];
  bool needs_arg = comando == "EnviarDadosVenda" || comando == "ConsultarNumeroSessao" ||
                   comando == "ExtrairLogs";
  bool known = needs_arg || comando == "ConsultarSAT" || comando == "ConsultarStatusOperacional";
  if (!known || positional.size() != (needs_arg ? 3u : 2u)) return kBadUsage;
  std::optional<int> sessao;
  if (comando == "ConsultarNumeroSessao" && !(sessao = base::ParseInt(positional[2]))) return kBadUsage;

  sat::TPdvSAT pdv;
  pdv.ArqLOG = log;
  pdv.SetModelo(sat::TPdvSATModelo::satDinamico_cdecl);
  pdv.SetNomeDLL(positional[0]);
  pdv.OnGetcodigoDeAtivacao = [&](std::string& chave) { chave = ativacao; };
  pdv.Inicializar();

  if (comando == "ConsultarSAT") {
    pdv.ConsultarSAT();
  } else if (comando == "ConsultarStatusOperacional") {
    pdv.ConsultarStatusOperacional();
  } else if (comando == "EnviarDadosVenda") {
    pdv.EnviarDadosVenda(base::ReadWholeFile(positional[2]));
  } else if (comando == "ConsultarNumeroSessao") {
    pdv.ConsultarNumeroSessao(*sessao);
  } else {
    pdv.ExtrairLogs(positional[2]);
  }
  PrintAnswer(pdv);
  int codigo = pdv.Resposta().codigoDeRetorno();
  if (codigo == 10000) PrintStatus(pdv);
  if ((codigo == 6000 || codigo == 9000) && !pdv.CFe().infCFe.ID.empty()) {
    Field("chave", pdv.CFe().infCFe.ID);
    Field("nCFe", std::to_string(pdv.CFe().ide.nCFe));
  }
  return codigo != 0 && codigo % 1000 == 0 ? 0 : 1;
}

}  // namespace tarvik::tool
