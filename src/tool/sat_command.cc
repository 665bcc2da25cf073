// tarvik-tool sat [--ini PASTA] [--lib BIBLIOTECA] [--ativacao -] [--json] [--log ARQUIVO]
//                 COMANDO [ARGUMENTOS]
// Runs one command of the SAT device and prints its answer. The library, the activation
// code and the application's signature are the installation's (PASTA, by default the
// current folder: its DudezeRuduz.ini and the database it names), so support types no
// secret on a command line; "--ativacao -" reads the code from standard input instead.
// The command runs under the installation's device lock: the tool waits while the
// service issues a coupon, and an issue waits for the tool. The older form names the
// library first: tarvik-tool sat BIBLIOTECA COMANDO ...
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "base/ini_file.h"
#include "model/configuracao.h"
#include "model/credenciais_sat.h"
#include "model/sat.h"
#include "sat/pdv_sat.h"
#include "tool/command.h"
#include "tool/dispositivo.h"
#include "tool/sat_comandos.h"
#include "tool/sat_resposta.h"

namespace tarvik::tool {
namespace {

namespace fs = std::filesystem;

struct Opcoes {
  fs::path pasta = fs::current_path();
  std::string biblioteca;  // empty: the installation's
  bool ativacao_da_entrada = false;
  bool json = false;
  std::string log;  // empty: the installation's PdvSAT.log
  std::vector<std::string> palavras;
};

// False on a word that is no option of this command or lacks its value.
bool ler_opcoes(const Args& args, Opcoes& opcoes) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool tem_valor = i + 1 < args.size();
    if (a == "--json") {
      opcoes.json = true;
    } else if ((a == "--ini" || a == "--lib" || a == "--log" || a == "--ativacao") && !tem_valor) {
      return false;
    } else if (a == "--ini") {
      opcoes.pasta = args[++i];
    } else if (a == "--lib") {
      opcoes.biblioteca = args[++i];
    } else if (a == "--log") {
      opcoes.log = args[++i];
    } else if (a == "--ativacao") {
      if (args[++i] != "-") {
        std::fprintf(stderr,
                     "o código de ativação não vai na linha de comando: --ativacao - o lê da "
                     "entrada padrão\n");
        return false;
      }
      opcoes.ativacao_da_entrada = true;
    } else if (a.rfind("--", 0) == 0) {
      return false;
    } else {
      opcoes.palavras.push_back(a);
    }
  }
  return true;
}

// The device as the installation sets it up (library, worker process, time limits, the
// log), or `biblioteca` in this process.
void ajustar(sat::TPdvSAT& pdv, const Opcoes& opcoes, const ComandoSat& comando) {
  if (!opcoes.biblioteca.empty()) {
    pdv.SetModelo(sat::TPdvSATModelo::satDinamico_cdecl);
    pdv.SetNomeDLL(opcoes.biblioteca);
    pdv.ArqLOG = opcoes.log;
  } else {
    const fs::path ini = opcoes.pasta / "DudezeRuduz.ini";
    if (!fs::exists(ini))
      throw std::runtime_error("DudezeRuduz.ini não encontrado em " + opcoes.pasta.string() +
                               " (--ini PASTA dá a pasta da instalação, --lib a biblioteca)");
    model::TConfiguracao config;
    model::LerConfiguracao(base::IniFile::LoadOrEmpty(ini), opcoes.pasta, config);
    model::AjustarBibliotecaSat(pdv, config);
    // The worker would end a long command (an update, an activation) before the device does.
    if (comando.prazo > pdv.ConfigProcesso().LimiteComando())
      pdv.ConfigProcesso().TempoLimite = comando.prazo;
    pdv.ArqLOG = opcoes.log.empty() ? (opcoes.pasta / "PdvSAT.log").string() : opcoes.log;
  }
  // No status query when the library loads: the device may not be active yet.
  pdv.Config().infCFe_versaoDadosEnt = 0.07;
}

// Lets the library go, the device lock still held, however the command ended.
struct Liberacao {
  sat::TPdvSAT& pdv;
  ~Liberacao() {
    try {
      pdv.DesInicializar();
    } catch (...) {
      // A library that fails to unload leaves nothing to give back.
    }
  }
};

}  // namespace

int RunSat(const Args& args) {
  Opcoes opcoes;
  if (!ler_opcoes(args, opcoes) || opcoes.palavras.empty()) return kBadUsage;
  std::vector<std::string>& palavras = opcoes.palavras;
  const ComandoSat* comando = ProcurarComandoSat(palavras[0]);
  if (!comando && palavras.size() > 1 && opcoes.biblioteca.empty()) {
    opcoes.biblioteca = palavras[0];  // the older form
    palavras.erase(palavras.begin());
    comando = ProcurarComandoSat(palavras[0]);
  }
  if (!comando) {
    std::fprintf(stderr, "comando do SAT desconhecido: %s\n", palavras[0].c_str());
    return kBadUsage;
  }
  if (!fs::is_directory(opcoes.pasta))
    throw std::runtime_error("pasta da instalação não encontrada: " + opcoes.pasta.string());

  // Secrets and files are read before the device is taken.
  std::optional<std::string> codigo;
  if (opcoes.ativacao_da_entrada) codigo = LerSegredo(std::cin, "o código de ativação");
  const ExecucaoSat execucao =
      comando->preparar(Args(palavras.begin() + 1, palavras.end()), std::cin);
  if (!execucao) {
    std::fprintf(stderr, "uso: tarvik-tool sat %s %s\n", comando->nome, comando->argumentos);
    return kBadUsage;
  }

  sat::TPdvSAT pdv;
  ajustar(pdv, opcoes, *comando);
  std::optional<model::TCredenciaisSat> instalacao;
  auto credenciais = [&]() -> const model::TCredenciaisSat& {
    if (!instalacao) {
      try {
        instalacao = model::LerCredenciaisSat(opcoes.pasta);
      } catch (const std::exception& erro) {
        throw std::runtime_error(
            "o código de ativação e a assinatura da instalação não puderam ser lidos (" +
            std::string(erro.what()) + "); --ativacao - lê o código da entrada padrão");
      }
    }
    return *instalacao;
  };
  pdv.OnGetcodigoDeAtivacao = [&](std::string& chave) {
    chave = codigo ? *codigo : credenciais().codigoDeAtivacao;
  };
  pdv.OnGetsignAC = [&](std::string& chave) { chave = credenciais().signAC; };
  if (comando->usa_codigo && !codigo) credenciais();

  const std::string arquivo = comando->nome == std::string_view("ExtrairLogs") ? palavras[1] : "";
  std::string saida;
  bool sucesso = false;
  model::TTravaSAT trava(opcoes.pasta);
  {
    std::unique_lock<model::TTravaSAT> dispositivo = TomarDispositivo(trava);
    pdv.Inicializar();
    Liberacao liberacao{pdv};
    execucao(pdv);
    saida = opcoes.json ? RespostaEmJson(pdv, comando->nome, arquivo)
                                  .dump(2, ' ', false, nlohmann::json::error_handler_t::replace) +
                              "\n"
                        : RespostaEmTexto(pdv, comando->nome, arquivo);
    sucesso = RespostaDeSucesso(pdv.Resposta().codigoDeRetorno());
  }
  std::fwrite(saida.data(), 1, saida.size(), stdout);
  return sucesso ? 0 : 1;
}

}  // namespace tarvik::tool
