// The device commands of TPdvSAT, each inside the command frame.
#include <chrono>
#include <exception>
#include <sstream>

#include "base/code_page.h"
#include "base/file_util.h"
#include "base/number_format.h"
#include "base/number_parse.h"
#include "base/text.h"
#include "cfe/cfe.h"
#include "cfe/validador_schema.h"
#include "receipt/pdv_sat_extrato_class.h"
#include "sat/cfe_canc.h"
#include "sat/erro.h"
#include "sat/pdv_sat.h"

namespace tarvik::sat {
namespace {

// True when the first 50 bytes declare an encoding and name UTF-8 after it.
bool DeclaraUtf8(const std::string& dados) {
  // The check is case-insensitive and positional. For example, `encoding="UTF-8"` within the first
  // 50 bytes is true, while "utf-8" appearing only before "encoding", or past byte 50, gives
  // false.
  std::string inicio = base::LowerCase(dados.substr(0, 50));
  size_t encoding = inicio.find("encoding");
  if (encoding == std::string::npos) return false;
  size_t utf8 = inicio.find("utf-8");
  return utf8 != std::string::npos && utf8 > encoding;
}

void ExigirDados(const std::string& dados) {
  if (dados.empty()) throw EPdvSATErro("Parâmetro: \"dadosVenda\" não informado");
}

}  // namespace

template <typename Call>
std::string TPdvSAT::ExecutarComando(const std::string& descricao, Call&& call,
                                     int sessao_a_verificar) {
  // Set before IniciaComando so its log line names the command. sessao_a_verificar_ is set after,
  // because IniciaComando resets it to 0.
  comando_log_ = descricao;
  IniciaComando();
  sessao_a_verificar_ = sessao_a_verificar;
  std::string retorno;
  std::exception_ptr erro;
  try {
    // An error is held, not propagated, so FinalizaComando always runs after a started command.
    // Without that, aguardando_resposta_ would stay true and every later command would be refused
    // as busy.
    call(retorno);
  } catch (...) {
    erro = std::current_exception();
  }
  // The answer obtained stands even when a later part of the call raised (a log
  // handler after the library answered): it is logged and parsed before the error
  // goes on, so the log and Resposta show what the device did.
  std::string texto = FinalizaComando(retorno);
  // If FinalizaComando itself throws, that exception propagates instead and the held one is
  // dropped.
  if (erro) std::rethrow_exception(erro);
  return texto;
}

std::string TPdvSAT::ConsultarSAT() {
  return ExecutarComando("ConsultarSAT", [&](std::string& retorno) {
    // A handler may supply the answer. Only an empty answer leads to the driver call, which is the
    // same pattern as in the commands below.
    if (OnConsultarSAT) OnConsultarSAT(retorno);
    if (retorno.empty()) retorno = driver_->ConsultarSAT(numero_sessao_);
  });
}

std::string TPdvSAT::ConsultarStatusOperacional() {
  std::string texto = ExecutarComando("ConsultarStatusOperacional", [&](std::string& retorno) {
    if (OnConsultaStatusOperacional) OnConsultaStatusOperacional(retorno);
    if (retorno.empty())
      retorno = driver_->ConsultarStatusOperacional(numero_sessao_, codigoDeAtivacao());
  });
  // Status and network settings are read only from a 10000 answer. Other codes leave the previous
  // status in place.
  if (resposta_.codigoDeRetorno() == 10000) LerStatus(resposta_, status_, rede_);
  return texto;
}

std::string TPdvSAT::EnviarDadosVenda(const std::string& dadosVenda) {
  // Trimmed before the empty check, so input of only whitespace is refused.
  std::string dados = base::Trim(dadosVenda);
  std::string descricao = "EnviarDadosVenda( " + base::AnsiToUtf8(dados) + " )";
  ExigirDados(dados);
  // Input not declaring UTF-8 is taken as ANSI, converted to UTF-8 and given the declaration.
  // Input that declares UTF-8 is sent as it is.
  if (!DeclaraUtf8(dados)) dados = kDeclaracaoXML + base::AnsiToUtf8(dados);

  std::string texto = ExecutarComando(descricao, [&](std::string& retorno) {
    // Saving and timing happen inside the frame, so these log lines fall between the session's
    // command line and answer line. The measured time covers a handler's answer or the driver
    // call.
    if (config_arquivos_.SalvarEnvio) SalvarEnvio(dados, "-env", "  Gravando XML Venda enviado: ");
    DoLog("  Inicio do Envio");
    auto inicio = std::chrono::steady_clock::now();
    if (OnEnviarDadosVenda) OnEnviarDadosVenda(base::AnsiToUtf8(dados), retorno);
    if (retorno.empty())
      retorno = driver_->EnviarDadosVenda(numero_sessao_, codigoDeAtivacao(), dados);
    std::chrono::duration<double> tempo = std::chrono::steady_clock::now() - inicio;
    DoLog("  Tempo de Processamento: " + base::FormatBR(tempo.count(), 3, false) + " segundos");
  });
  // Runs before the coupon is decoded or saved, so the caller can keep the answer even if decoding
  // then throws.
  if (OnRespostaVenda) OnRespostaVenda(*this);
  if (resposta_.codigoDeRetorno() == 6000) DecodificarCFeRetornado();
  return texto;
}

// Generates the XML from CFe and goes through the text overload, with its trimming and declaration
// check.
std::string TPdvSAT::EnviarDadosVenda() { return EnviarDadosVenda(cfe_->GerarXML(true)); }

std::string TPdvSAT::ConsultarNumeroSessao(int cNumeroDeSessao) {
  std::string numero = std::to_string(cNumeroDeSessao);
  std::string texto = ExecutarComando(
      "ConsultarNumeroSessao( " + numero + " )",
      [&](std::string& retorno) {
        if (OnConsultarNumeroSessao) OnConsultarNumeroSessao(numero, retorno);
        if (retorno.empty())
          retorno =
              driver_->ConsultarNumeroSessao(numero_sessao_, codigoDeAtivacao(), cNumeroDeSessao);
      },
      cNumeroDeSessao);
  if (OnRespostaVenda) OnRespostaVenda(*this);
  // Loads whatever coupon the answer carries: a sale for 6000, a cancellation for 7000.
  DecodificarCFeRetornado();
  return texto;
}

void TPdvSAT::CarregarResposta(const std::string& texto) {
  // The text is used as given, without DecodificarResposta, a session check, the busy flag or
  // OnRespostaVenda.
  resposta_comando_ = texto;
  resposta_.SetRetornoStr(texto);
  DecodificarCFeRetornado();
}

std::string TPdvSAT::ConsultarUltimaSessaoFiscal() {
  std::string texto = ExecutarComando(
      "ConsultarUltimaSessaoFiscal",
      [&](std::string& retorno) {
        if (OnConsultarUltimaSessaoFiscal) OnConsultarUltimaSessaoFiscal(retorno);
        if (retorno.empty())
          retorno = driver_->ConsultarUltimaSessaoFiscal(numero_sessao_, codigoDeAtivacao());
      },
      -1);
  DecodificarCFeRetornado();
  return texto;
}

void TPdvSAT::ExtrairLogs(std::stringstream& AStream) {
  ExecutarComando("ExtrairLogs", [&](std::string& retorno) {
    if (OnExtrairLogs) OnExtrairLogs(retorno);
    if (retorno.empty()) retorno = driver_->ExtrairLogs(numero_sessao_, codigoDeAtivacao());
  });
  // The log is taken only from a 15000 answer with at least 6 fields, in field 5.
  if (resposta_.RetornoLst().size() >= 6 && resposta_.codigoDeRetorno() == 15000) {
    AStream.str(CampoBase64(5));
    AStream.clear();
    // str replaces the contents and clear resets the stream's error flags. Seeking the write
    // position to the end makes later writes append after the log.
    AStream.seekp(0, std::ios::end);
  }
}

void TPdvSAT::ExtrairLogs(std::vector<std::string>& AStringList) {
  std::stringstream stream;
  ExtrairLogs(stream);
  std::string text = base::AnsiToUtf8(stream.str());
  AStringList.clear();
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text.size();
    AStringList.push_back(text.substr(start, end - start));
    // CR, LF and CRLF each end a line, and CRLF counts as one break. For example, "a\r\nb\n" gives
    // ["a","b"] and "a\n\nb" gives ["a","","b"]. A final break adds no empty line, and empty text
    // gives an empty list.
    if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n')
      ++end;
    start = end + 1;
  }
}

void TPdvSAT::ExtrairLogs(const std::string& NomeArquivo) {
  if (NomeArquivo.empty()) throw EPdvSATErro("Nome para Arquivo de Log não especificado");
  std::vector<std::string> lines;
  ExtrairLogs(lines);
  std::string bytes;
  // Lines are written back as ANSI with CRLF endings. An answer without a log gives an empty file.
  for (const std::string& line : lines) bytes += base::Utf8ToAnsi(line) + "\r\n";
  base::WriteFileAtomic(NomeArquivo, bytes);
}

std::string TPdvSAT::TesteFimAFim(const std::string& dadosVenda) {
  std::string texto = ExecutarComando(
      "TesteFimAFim(" + base::AnsiToUtf8(dadosVenda) + " )", [&](std::string& retorno) {
        if (config_arquivos_.SalvarEnvio)
          SalvarEnvio(dadosVenda, "-teste-env", "  Gravando XML TesteFimAFim enviado: ");
        // Unlike the sale, no event can replace the device call here. The data go as given, with
        // no trimming or declaration.
        retorno = driver_->TesteFimAFim(numero_sessao_, codigoDeAtivacao(), dadosVenda);
      });
  // A 9000 answer carries the test coupon in field 5, not field 6 as for a sale. It replaces CFe
  // and is saved with the "-teste" suffix.
  if (resposta_.codigoDeRetorno() == 9000) {
    cfe_->SetXMLString(CampoBase64(5));
    if (config_arquivos_.SalvarCFe)
      SalvarCFe(CalcCFeNomeArq(config_arquivos_.PastaCFeVenda(), "", "-teste", ".xml"),
                "  Gravando XML TesteFimAFim recebido: ");
  }
  return texto;
}

double TPdvSAT::VerificarVersaoSAT(double VersaoLayout) {
  // Runs a full status command, which is why Inicializar sets inicializado_ before calling this.
  ConsultarStatusOperacional();
  if (resposta_.codigoDeRetorno() != 10000)
    throw EPdvSATErro("VerificarVersaoSAT: Erro ao ConsultarStatusOperacional");
  double versao = base::StrToFloatDef(status_.VER_LAYOUT, -1);
  if (versao <= 0) throw EPdvSATErro("VerificarVersaoSAT: Falha ao ler versão do SAT");
  // A VER_LAYOUT that does not parse gives -1 and, like 0, is refused above. VersaoLayout 0 skips
  // the minimum check; for example, a device at 0.07 asked for 0.08 throws.
  if (VersaoLayout > 0 && versao < VersaoLayout)
    throw EPdvSATErro("VerificarVersaoSAT: SAT não suporta a versão [" +
                      base::FormatBR(VersaoLayout, 2, false) + "]");
  return versao;
}

bool TPdvSAT::ValidarDadosVenda(const std::string& dadosVenda, std::string& msgErro) {
  msgErro.clear();
  if (config_.ArqSchema.empty()) throw EPdvSATErro("Config.ArqSchema não informado");
  std::string dados = base::Trim(dadosVenda);
  ExigirDados(dados);
  cfe::ResultadoValidacao resultado = cfe::ValidarSchema(dados, config_.ArqSchema);
  for (const std::string& mensagem : resultado.mensagens)
    msgErro += (msgErro.empty() ? "" : "\n") + mensagem;
  return resultado.valido;
}

void TPdvSAT::ImprimirExtrato() {
  if (!extrato_) throw EPdvSATErro("Nenhum componente \"PdvSATExtrato\" associado");
  // An empty key means no coupon is loaded, the same test DecodificarCFeRetornado applies to a
  // returned sale.
  if (cfe_->infCFe.ID.empty()) throw EPdvSATErro("Nenhum CFe carregado na memória");
  extrato_->ImprimirExtrato(cfe_.get());
}

// --- Commands outside the issue workflow: the library's answer, parsed.

std::string TPdvSAT::AssociarAssinatura(const std::string& CNPJvalue,
                                        const std::string& assinaturaCNPJs) {
  // This command and those below pass an empty description, so IniciaComando logs only the session
  // number. The CNPJ is reduced to its digits here.
  return ExecutarComando("", [&](std::string& retorno) {
    retorno = driver_->AssociarAssinatura(numero_sessao_, codigoDeAtivacao(),
                                          base::Somente_Numeros(CNPJvalue), assinaturaCNPJs);
  });
}

std::string TPdvSAT::AtivarSAT(int subComando, const std::string& CNPJ, int cUF) {
  return ExecutarComando("", [&](std::string& retorno) {
    // The CNPJ is passed as given here, not reduced to digits.
    retorno = driver_->AtivarSAT(numero_sessao_, subComando, codigoDeAtivacao(), CNPJ, cUF);
  });
}

std::string TPdvSAT::AtualizarSoftwareSAT() {
  return ExecutarComando("", [&](std::string& retorno) {
    retorno = driver_->AtualizarSoftwareSAT(numero_sessao_, codigoDeAtivacao());
  });
}

std::string TPdvSAT::BloquearSAT() {
  return ExecutarComando("", [&](std::string& retorno) {
    retorno = driver_->BloquearSAT(numero_sessao_, codigoDeAtivacao());
  });
}

std::string TPdvSAT::DesbloquearSAT() {
  return ExecutarComando("", [&](std::string& retorno) {
    retorno = driver_->DesbloquearSAT(numero_sessao_, codigoDeAtivacao());
  });
}

std::string TPdvSAT::CancelarUltimaVenda() {
  // The key is "CFe" plus the current CFe's ID, and the cancellation data come from that same
  // coupon. CFe must therefore hold the sale being cancelled.
  return CancelarUltimaVenda("CFe" + cfe_->infCFe.ID, TCFeCanc::DadosCancelamento(*cfe_));
}

std::string TPdvSAT::CancelarUltimaVenda(const std::string& chave,
                                         const std::string& dadosCancelamento) {
  std::string texto = ExecutarComando("", [&](std::string& retorno) {
    if (OnCancelarUltimaVenda) OnCancelarUltimaVenda(base::AnsiToUtf8(dadosCancelamento), retorno);
    if (retorno.empty())
      retorno = driver_->CancelarUltimaVenda(numero_sessao_, codigoDeAtivacao(), chave,
                                             dadosCancelamento);
  });
  // As for a sale, the caller sees the answer before a returned cancellation (7000) is loaded and
  // saved.
  if (OnRespostaVenda) OnRespostaVenda(*this);
  if (resposta_.codigoDeRetorno() == 7000) DecodificarCFeRetornado();
  return texto;
}

std::string TPdvSAT::ComunicarCertificadoICPBRASIL(const std::string& certificado) {
  return ExecutarComando("", [&](std::string& retorno) {
    retorno =
        driver_->ComunicarCertificadoICPBRASIL(numero_sessao_, codigoDeAtivacao(), certificado);
  });
}

std::string TPdvSAT::ConfigurarInterfaceDeRede(const std::string& dadosConfiguracao) {
  // With no data given, the current network settings are sent, serialised as XML.
  std::string dados = dadosConfiguracao.empty() ? rede_.AsXMLString() : dadosConfiguracao;
  return ExecutarComando("", [&](std::string& retorno) {
    retorno = driver_->ConfigurarInterfaceDeRede(numero_sessao_, codigoDeAtivacao(), dados);
  });
}

std::string TPdvSAT::TrocarCodigoDeAtivacao(const std::string& codigoDeAtivacaoOuEmergencia,
                                            int opcao, const std::string& novoCodigo) {
  return ExecutarComando("", [&](std::string& retorno) {
    std::string codigo =
        codigoDeAtivacaoOuEmergencia.empty() ? codigoDeAtivacao() : codigoDeAtivacaoOuEmergencia;
    // The library takes the new code twice: the second is its confirmation.
    retorno =
        driver_->TrocarCodigoDeAtivacao(numero_sessao_, codigo, opcao, novoCodigo, novoCodigo);
  });
}

}  // namespace tarvik::sat
