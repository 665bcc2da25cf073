/*
 * Parses each SAT device command's arguments into a deferred call on sat::TPdvSAT, and keeps the
 * table that names them. A parser checks its arguments, reads any files and, for code changes,
 * secrets from the given stream, then returns an ExecucaoSat closure owning that data; wrong
 * arguments give an empty ExecucaoSat. Files and secrets are read during parsing, so their
 * failures throw before the device is touched. ComandosSat exposes the table and
 * ProcurarComandoSat finds an entry by name.
 */
#include "tool/sat_comandos.h"

#include <algorithm>
#include <istream>
#include <optional>
#include <stdexcept>
#include <string>

#include "base/code_page.h"
#include "base/file_util.h"
#include "base/number_parse.h"
#include "base/text.h"
#include "cfe/cfe.h"
#include "sat/pdv_sat.h"

namespace tarvik::tool {
namespace {

// The device's documented times for its long commands.
constexpr int kCincoMinutos = 5 * 60;
constexpr int kMeiaHora = 30 * 60;

// A command without arguments.
template <std::string (sat::TPdvSAT::*Metodo)()>
ExecucaoSat sem_argumentos(const Args& args, std::istream&) {
  // Any argument at all yields the empty ExecucaoSat, as every parser here does for wrong
  // arguments; the method's returned string is dropped.
  if (!args.empty()) return {};
  return [](sat::TPdvSAT& pdv) { (pdv.*Metodo)(); };
}

// A command whose one argument is a file's content (a document for the device).
template <std::string (sat::TPdvSAT::*Metodo)(const std::string&)>
ExecucaoSat com_arquivo(const Args& args, std::istream&) {
  if (args.size() != 1) return {};
  std::string dados = base::ReadWholeFile(args[0]);
  // Content that is only blanks throws while parsing, so the device never gets an empty document;
  // the content is moved into the closure, which owns it.
  if (base::Trim(dados).empty()) throw std::runtime_error("arquivo vazio: " + args[0]);
  return [dados = std::move(dados)](sat::TPdvSAT& pdv) { (pdv.*Metodo)(dados); };
}

// SUBCOMANDO CNPJ CUF: the code given is the one the device takes on.
ExecucaoSat ativar(const Args& args, std::istream&) {
  if (args.size() != 3) return {};
  const std::optional<int> sub = base::ParseInt(args[0]), uf = base::ParseInt(args[2]);
  const std::string cnpj = base::Somente_Numeros(args[1]);
  // Only subcommands 1 to 3 and a positive CUF pass; the CNPJ keeps just its digits, so one
  // written with dots, slash and dash still counts 14.
  if (!sub || *sub < 1 || *sub > 3 || !uf || *uf <= 0 || cnpj.size() != 14) return {};
  return [sub = *sub, cnpj, uf = *uf](sat::TPdvSAT& pdv) { pdv.AtivarSAT(sub, cnpj, uf); };
}

// CNPJS [ASSINATURA]: the software house's CNPJ and the emitter's, 28 digits; the
// signature from its file, else the installation's.
ExecucaoSat associar(const Args& args, std::istream&) {
  if (args.empty() || args.size() > 2) return {};
  const std::string cnpjs = base::Somente_Numeros(args[0]);
  if (cnpjs.size() != 28) return {};
  std::optional<std::string> assinatura;
  // A given signature file is trimmed and converted from UTF-8 to ANSI now; without one, signAC()
  // is asked only when the closure runs.
  if (args.size() == 2) assinatura = base::Utf8ToAnsi(base::Trim(base::ReadWholeFile(args[1])));
  return [cnpjs, assinatura](sat::TPdvSAT& pdv) {
    pdv.AssociarAssinatura(cnpjs, assinatura ? *assinatura : pdv.signAC());
  };
}

// OPCAO (1: the activation code, 2: the emergency code): the emergency code (option 2)
// and the new code twice come from the input.
ExecucaoSat trocar_codigo(const Args& args, std::istream& entrada) {
  if (args.size() != 1) return {};
  const std::optional<int> opcao = base::ParseInt(args[0]);
  if (opcao != 1 && opcao != 2) return {};
  std::string emergencia;
  // Secrets come one line each, in this order: the emergency code for option 2 only, the new code,
  // its confirmation; a mismatch throws before the device is used.
  if (opcao == 2) emergencia = LerSegredo(entrada, "o código de emergência");
  std::string novo = LerSegredo(entrada, "o novo código de ativação");
  if (LerSegredo(entrada, "a confirmação do novo código") != novo)
    throw std::runtime_error("o novo código de ativação e a sua confirmação diferem");
  return [opcao = *opcao, emergencia, novo](sat::TPdvSAT& pdv) {
    pdv.TrocarCodigoDeAtivacao(emergencia, opcao, novo);
  };
}

ExecucaoSat consultar_sessao(const Args& args, std::istream&) {
  if (args.size() != 1) return {};
  const std::optional<int> sessao = base::ParseInt(args[0]);
  if (!sessao || *sessao < 0) return {};
  return [sessao = *sessao](sat::TPdvSAT& pdv) { pdv.ConsultarNumeroSessao(sessao); };
}

// ARQUIVO: where the device's log is written.
ExecucaoSat extrair_logs(const Args& args, std::istream&) {
  if (args.size() != 1 || args[0].empty()) return {};
  return [arquivo = args[0]](sat::TPdvSAT& pdv) { pdv.ExtrairLogs(arquivo); };
}

// CUPOM.xml (the last coupon, as the device returned it) | CHAVE DADOS.xml.
ExecucaoSat cancelar(const Args& args, std::istream&) {
  if (args.size() == 1) {
    std::string cupom = base::ReadWholeFile(args[0]);
    return [cupom = std::move(cupom)](sat::TPdvSAT& pdv) {
      pdv.CFe().SetXMLString(cupom);
      // The key is checked only when the closure runs, after the file is loaded into the
      // component's own coupon.
      if (pdv.CFe().infCFe.ID.empty())
        throw std::runtime_error("o arquivo não é um CF-e com chave de acesso");
      pdv.CancelarUltimaVenda();
    };
  }
  if (args.size() != 2) return {};
  std::string chave = args[0], dados = base::ReadWholeFile(args[1]);
  // A bare key gets the "CFe" prefix, so "351..." becomes "CFe351..."; one already starting with
  // it is left as is.
  if (chave.rfind("CFe", 0) != 0) chave = "CFe" + chave;
  return [chave, dados = std::move(dados)](sat::TPdvSAT& pdv) {
    pdv.CancelarUltimaVenda(chave, dados);
  };
}

using P = sat::TPdvSAT;

// The fourth column is 0 or one of the documented long times in seconds; ConsultarSAT is the only
// entry whose third column is false.
const ComandoSat kComandosSat[] = {
    {"AtivarSAT", "SUBCOMANDO CNPJ CUF", true, kCincoMinutos, ativar},
    {"ComunicarCertificadoICPBRASIL", "CERTIFICADO", true, kCincoMinutos,
     com_arquivo<&P::ComunicarCertificadoICPBRASIL>},
    {"AssociarAssinatura", "CNPJS [ASSINATURA]", true, 0, associar},
    {"TrocarCodigoDeAtivacao", "OPCAO", true, 0, trocar_codigo},
    {"BloquearSAT", "", true, 0, sem_argumentos<&P::BloquearSAT>},
    {"DesbloquearSAT", "", true, 0, sem_argumentos<&P::DesbloquearSAT>},
    {"ConfigurarInterfaceDeRede", "CONFIG.xml", true, 0,
     com_arquivo<&P::ConfigurarInterfaceDeRede>},
    {"AtualizarSoftwareSAT", "", true, kMeiaHora, sem_argumentos<&P::AtualizarSoftwareSAT>},
    {"TesteFimAFim", "VENDA.xml", true, 0, com_arquivo<&P::TesteFimAFim>},
    {"ExtrairLogs", "ARQUIVO", true, 0, extrair_logs},
    {"ConsultarSAT", "", false, 0, sem_argumentos<&P::ConsultarSAT>},
    {"ConsultarStatusOperacional", "", true, 0, sem_argumentos<&P::ConsultarStatusOperacional>},
    {"ConsultarNumeroSessao", "SESSAO", true, 0, consultar_sessao},
    {"ConsultarUltimaSessaoFiscal", "", true, 0, sem_argumentos<&P::ConsultarUltimaSessaoFiscal>},
    {"EnviarDadosVenda", "VENDA.xml", true, 0,
     com_arquivo<static_cast<std::string (P::*)(const std::string&)>(&P::EnviarDadosVenda)>},
    {"CancelarUltimaVenda", "CUPOM.xml | CHAVE DADOS.xml", true, 0, cancelar},
};

}  // namespace

std::span<const ComandoSat> ComandosSat() { return kComandosSat; }

const ComandoSat* ProcurarComandoSat(std::string_view nome) {
  // Exact, case-sensitive match on nome; null when no entry has that name.
  auto it = std::ranges::find(kComandosSat, nome, &ComandoSat::nome);
  return it == std::end(kComandosSat) ? nullptr : &*it;
}

// One line per call; a trailing CR from CRLF input is dropped, a blank line or end of input throws
// naming the secret, and the line is returned untrimmed, in ANSI.
std::string LerSegredo(std::istream& entrada, const char* nome) {
  std::string linha;
  if (std::getline(entrada, linha)) {
    if (!linha.empty() && linha.back() == '\r') linha.pop_back();
    if (!base::Trim(linha).empty()) return base::Utf8ToAnsi(linha);
  }
  throw std::runtime_error(std::string("a entrada padrão não trouxe ") + nome);
}

}  // namespace tarvik::tool
