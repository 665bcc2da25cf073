// TPdvSAT: lifecycle, settings, the command frame, the log and the coupon files.
// The commands themselves are in pdv_sat_comandos.cc.
#include "sat/pdv_sat.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>

#include "base/base64.h"
#include "base/code_page.h"
#include "base/currency.h"
#include "base/file_util.h"
#include "base/text.h"
#include "cfe/cfe.h"
#include "platform/code_page_decoder.h"
#include "receipt/pdv_sat_extrato_class.h"
#include "sat/cfe_canc.h"
#include "sat/erro.h"
#include "sat/fabrica_driver.h"

namespace tarvik::sat {
namespace {

// Bytes in `code_page` to UTF-8; a byte that does not decode becomes "?". An unknown
// code page decodes as the ANSI one.
std::string DecodeCodePage(const std::string& bytes, unsigned code_page) {
  // The loop expects Decode to consume from `in` what it decodes and to return false when it stops
  // at a byte it cannot decode. That byte becomes one "?" and is skipped, and decoding resumes
  // after it. A false with nothing left ends the loop.
  std::unique_ptr<platform::CodePageDecoder> decoder =
      platform::CodePageDecoder::ForCodePage(code_page);
  if (!decoder) return base::AnsiToUtf8(bytes);
  std::string out;
  std::string_view in = bytes;
  while (!decoder->Decode(in, out) && !in.empty()) {
    out += '?';
    in.remove_prefix(1);
  }
  return out;
}

}  // namespace

// Starts on the satNenhum model, so driver_ is the base driver without a library until SetModelo
// picks one. Inicializar refuses that model.
TPdvSAT::TPdvSAT()
    : cfe_(std::make_unique<cfe::TCFe>()),
      cfe_canc_(std::make_unique<TCFeCanc>()),
      driver_(CriarDriverSAT(TPdvSATModelo::satNenhum)) {}

// Detaches the receipt so it keeps no pointer to this component's CFe and no callback that
// captures this destroyed object.
TPdvSAT::~TPdvSAT() { SetExtrato(nullptr); }

void TPdvSAT::SetNomeDLL(const std::string& value) {
  // The raw value is compared with the stored, normalised one. A value that normalises to the same
  // result is simply stored again unchanged.
  if (value == nome_dll_) return;
  std::string nome = base::Trim(value);
  // A path copied from a Windows installation separates its folders with backslashes.
  std::replace(nome.begin(), nome.end(), '\\', '/');
  if (nome.empty() || nome.back() == '/') nome += "SAT.DLL";
  nome_dll_ = nome;
}

void TPdvSAT::SetModelo(TPdvSATModelo value) {
  // Setting the current model is a no-op even while initialised, so only a real change is refused.
  if (value == modelo_) return;
  if (inicializado_) throw EPdvSATErro("Não é possível mudar o Modelo com o SAT Inicializado");
  // No integrator component exists in this system.
  if (value == TPdvSATModelo::mfe_Integrador_XML)
    throw EPdvSATErro("Componente PdvIntegrador não atribuido a PdvSAT");
  // The model is stored only after both checks pass. The driver is then rebuilt for it with the
  // current execution mode.
  modelo_ = value;
  CriarDriver();
}

void TPdvSAT::SetProcessoSeparado(bool value) {
  // As with the model, an unchanged value is a no-op and a real change rebuilds the driver.
  if (value == processo_separado_) return;
  if (inicializado_)
    throw EPdvSATErro("Não é possível mudar a execução do SAT com o SAT Inicializado");
  processo_separado_ = value;
  CriarDriver();
}

void TPdvSAT::CriarDriver() {
  driver_.reset();  // releases the library before another driver loads it
  // The optional is built from a copy of config_processo_ at this moment. Later changes reach the
  // driver through the Configurar calls in Inicializar, DesInicializar and IniciaComando.
  driver_ = CriarDriverSAT(modelo_, processo_separado_
                                        ? std::optional<TPdvSATProcessoConfig>(config_processo_)
                                        : std::nullopt);
}

void TPdvSAT::SetExtrato(receipt::TPdvSATExtratoClass* value) {
  // Linking the same receipt again does nothing. A previous receipt is detached first, its
  // CFeAtual and AoLiberar cleared, so it no longer reaches this component.
  if (value == extrato_) return;
  if (extrato_) {
    extrato_->CFeAtual = nullptr;
    extrato_->AoLiberar = nullptr;
  }
  extrato_ = value;
  if (extrato_) {
    extrato_->CFeAtual = cfe_.get();
    // The receipt can call AoLiberar to null extrato_. The lambda captures this, which is why the
    // destructor detaches the receipt.
    extrato_->AoLiberar = [this] { extrato_ = nullptr; };
  }
}

std::string TPdvSAT::codigoDeAtivacao() const {
  std::string chave;
  // The key is asked of the handler at each use and never kept in a field.
  if (OnGetcodigoDeAtivacao) OnGetcodigoDeAtivacao(chave);
  return chave;
}

std::string TPdvSAT::signAC() const {
  std::string chave;
  if (OnGetsignAC) OnGetsignAC(chave);
  return chave;
}

void TPdvSAT::Inicializar() {
  if (inicializado_) return;
  if (modelo_ == TPdvSATModelo::satNenhum) throw EPdvSATErro("Modelo de SAT não definido");
  // Order matters here. The driver gets the process settings before loading the library, and the
  // generator is seeded before any session number is drawn.
  driver_->Configurar(config_processo_);
  driver_->LoadDLLFunctions(nome_dll_);
  gerador_.seed(static_cast<std::mt19937::result_type>(
      std::chrono::system_clock::now().time_since_epoch().count()));
  DoLog("PdvSAT.Inicializado");
  // Set before VerificarVersaoSAT runs below, because that runs a device command and IniciaComando
  // refuses one on an uninitialised component.
  inicializado_ = true;
  aguardando_resposta_ = false;
  PrefixoCFe = "CFe";
  // A version of 0 or less means unset, and it is read from the device's status. If that command
  // throws, the exception leaves the component with inicializado_ already true.
  if (config_.infCFe_versaoDadosEnt <= 0) config_.infCFe_versaoDadosEnt = VerificarVersaoSAT(0);
}

void TPdvSAT::DesInicializar() {
  if (!inicializado_) return;
  // The driver is configured again before unloading. Afterwards the status, the parsed answer and
  // the network settings read from the device are cleared.
  driver_->Configurar(config_processo_);
  driver_->UnLoadDLLFunctions();
  DoLog("PdvSAT.DesInicializado");
  inicializado_ = false;
  status_.Clear();
  resposta_.Clear();
  rede_.Clear();
}

void TPdvSAT::InicializaCFe(cfe::TCFe* cfe) {
  // The caller's coupon when one is given, else cfe_. The model 59 is fixed, and signAC is asked
  // of its event at this moment.
  cfe::TCFe& c = cfe ? *cfe : *cfe_;
  c.Clear();
  c.ide.CNPJ = config_.ide_CNPJ;
  c.ide.tpAmb = config_.ide_tpAmb;
  c.ide.numeroCaixa = config_.ide_numeroCaixa;
  c.ide.signAC = signAC();
  c.ide.modelo = 59;
  c.Emit.CNPJ = config_.emit_CNPJ;
  c.Emit.IE = config_.emit_IE;
  c.Emit.IM = config_.emit_IM;
  c.Emit.cRegTrib = config_.emit_cRegTrib;
  c.Emit.cRegTribISSQN = config_.emit_cRegTribISSQN;
  c.Emit.indRatISSQN = config_.emit_indRatISSQN;
  c.infCFe.versaoDadosEnt = base::Currency::FromDouble(config_.infCFe_versaoDadosEnt);
}

void TPdvSAT::SetAguardandoResposta(bool value) {
  if (value == aguardando_resposta_) return;
  // Listeners are notified only on a real change.
  aguardando_resposta_ = value;
  if (OnAguardandoRespostaChange) OnAguardandoRespostaChange(*this);
}

void TPdvSAT::DoLog(const std::string& ALogLine) {
  bool tratado = false;
  if (OnGravarLog) OnGravarLog(ALogLine, tratado);
  // A handler that sets tratado takes over the line, and the file is then not written. An empty
  // ArqLOG also means no file.
  if (tratado || ArqLOG.empty()) return;
  // Each line is time-stamped to the millisecond, converted from UTF-8 to ANSI and ended with
  // CRLF. The file is opened in append mode for every line.
  std::string line = base::FormatDateTime("dd/mm/yy hh:nn:ss:zzz", base::Now()) + " - " + ALogLine;
  std::ofstream log(ArqLOG, std::ios::binary | std::ios::app);
  log << base::Utf8ToAnsi(line) << "\r\n";  // a log that cannot be written is ignored
}

// --- The command frame

void TPdvSAT::IniciaComando() {
  if (!inicializado_) throw EPdvSATErro("PdvSAT não foi inicializado corretamente");
  // The error names the session still awaiting its answer.
  if (aguardando_resposta_)
    throw EPdvSATErro("SAT ocupado!\r\nAguardando resposta da sessão " +
                      std::to_string(numero_sessao_));
  driver_->Configurar(config_processo_);
  sessao_a_verificar_ = 0;
  // A fresh random number in 0..999998 for each command, which OnGetNumeroSessao may replace.
  // sessao_a_verificar_ was reset above and is set by ExecutarComando after this returns.
  numero_sessao_ = std::uniform_int_distribution<int>(0, 999998)(gerador_);
  if (OnGetNumeroSessao) OnGetNumeroSessao(numero_sessao_);
  resposta_comando_.clear();
  std::string line = "NumeroSessao: " + std::to_string(numero_sessao_);
  if (!comando_log_.empty()) line += " - Comando: " + comando_log_;
  DoLog(line);
  // Marked busy last, so an exception from the log handler above leaves the component not busy.
  SetAguardandoResposta(true);
}

std::string TPdvSAT::DecodificarResposta(const std::string& bytes) const {
  // 0 means the answer is taken as ANSI. Any other value is the code page the device answers in.
  if (config_.PaginaDeCodigo == 0) return base::AnsiToUtf8(bytes);
  return base::ThroughAnsi(DecodeCodePage(bytes, config_.PaginaDeCodigo));
}

std::string TPdvSAT::FinalizaComando(const std::string& retorno) {
  std::string texto = DecodificarResposta(retorno);
  // The text is stored and the busy flag cleared before logging and parsing. RespostaComando thus
  // holds the text even if parsing throws, and a command run from a handler or a session query is
  // not refused as busy.
  resposta_comando_ = texto;
  SetAguardandoResposta(false);
  comando_log_.clear();
  std::string line = "NumeroSessao: " + std::to_string(numero_sessao_);
  if (!texto.empty()) line += " - Resposta:" + texto;
  DoLog(line);
  resposta_.SetRetornoStr(texto);
  // A false result means a session query already ran as a nested command. That query parsed its
  // own answer into resposta_ and ran its own checks, so this command returns its own text without
  // the steps below.
  if (!VerificarSessao()) return texto;
  erros_sessao_ = 0;
  // SEFAZ's message is reported only when the answer carries a code above 0 or a non-empty
  // message.
  if (OnMensagemSEFAZ && (resposta_.codigoSEFAZ() > 0 || !resposta_.mensagemSEFAZ().empty()))
    OnMensagemSEFAZ(resposta_.codigoSEFAZ(), resposta_.mensagemSEFAZ());
  return texto;
}

bool TPdvSAT::VerificarSessao() {
  const int r = resposta_.numeroSessao(), s = numero_sessao_, v = sessao_a_verificar_;
  if (r == s) {
    // Even a matching answer raises the "SAT nao respondeu" error when it is a recovery query (v >
    // 0 with a mismatch counted) answering with code 11003.
    if (resposta_.codigoDeRetorno() == 11003 && v > 0 && erros_sessao_ > 0) {
      erros_sessao_ = 0;
      throw EPdvSATErro("ERRO: SAT nao respondeu a sessao [" + std::to_string(v) + "]");
    }
    return true;
  }
  // v = 0 queries no session: an answer of session 0 (an empty one) is a mismatch.
  if (v < 0 || (v > 0 && r == v)) {
    if (v > 0) DoLog("   Sessao [" + std::to_string(v) + "] recuperada com sucesso");
    return true;
  }
  std::string erro = "ERRO: Sessao retornada pelo SAT [" + std::to_string(r) +
                     "], diferente da enviada [" + std::to_string(s) + "].";
  DoLog("   " + erro);
  // With validation off, a mismatch is only logged and the answer is taken.
  if (!ValidarNumeroSessaoResposta) return true;
  // For example, with one attempt allowed, a sale sent as 123456 and answered as 654321 raises the
  // count to 1 and queries 123456. If that query is mismatched too, the count reaches 2 and the
  // error is thrown.
  if (++erros_sessao_ > NumeroTentativasValidarSessao) {
    erros_sessao_ = 0;  // the next command starts its own count
    throw EPdvSATErro(erro);
  }
  // An ordinary command queries the session it sent. A mismatch inside a recovery query asks again
  // for the session being recovered.
  int consultar = v == 0 ? s : v;
  DoLog("   Consultando Sessao [" + std::to_string(consultar) +
        "], tentativa: " + std::to_string(erros_sessao_));
  try {
    // A whole nested command, which may recurse into this method. It is possible because
    // FinalizaComando cleared the busy flag first. Any error resets the count before it
    // propagates.
    ConsultarNumeroSessao(consultar);
  } catch (...) {
    erros_sessao_ = 0;
    throw;
  }
  return false;
}

// --- Returned coupons and files

std::string TPdvSAT::CampoBase64(size_t campo) const {
  const auto& fields = resposta_.RetornoLst();
  // The fields of the parsed answer, indexed from 0. A caller gets the decoded bytes or an
  // exception, never an empty fallback.
  if (campo >= fields.size())
    throw std::out_of_range("List index out of bounds (" + std::to_string(campo) + ")");
  std::optional<std::string> bytes = base::Base64Decode(fields[campo]);
  if (!bytes)
    throw EPdvSATErro("Conteúdo Base64 inválido na resposta do SAT (campo " +
                      std::to_string(campo) + ")");
  return *bytes;
}

void TPdvSAT::DecodificarCFeRetornado() {
  const int codigo = resposta_.codigoDeRetorno();
  // Any other code returns at once, leaving both coupons untouched. For 6000 and 7000, field 6
  // carries the coupon's XML.
  if (codigo != 6000 && codigo != 7000) return;
  std::string xml = CampoBase64(6);
  size_t open = xml.find("<?");
  // Only the presence of "<?" followed later by "?>" is checked. For example, "<CFe>…" becomes the
  // UTF-8 declaration followed by "<CFe>…".
  if (open == std::string::npos || xml.find("?>", open + 2) == std::string::npos)
    xml = kDeclaracaoXML + xml;
  if (codigo == 6000) {
    cfe_->SetXMLString(xml);
    // The reader is lenient; a "coupon" without its key is no coupon to record.
    if (cfe_->infCFe.ID.empty())
      throw EPdvSATErro("CF-e retornado pelo SAT sem chave de acesso (infCFe Id)");
    // Saved only after the key check, in the sale folder, named from the prefix and the coupon's
    // key.
    if (config_arquivos_.SalvarCFe)
      SalvarCFe(CalcCFeNomeArq(config_arquivos_.PastaCFeVenda()),
                "  Gravando XML Venda recebido: ");
  } else {
    cfe_canc_->SetXMLString(xml);
    // The cancellation is loaded and saved without any key check.
    if (config_arquivos_.SalvarCFeCanc) {
      std::string path = CalcCFeCancNomeArq(config_arquivos_.PastaCFeCancelamento());
      cfe_canc_->SaveToFile(path);
      DoLog("  Gravando XML Cancelamento recebido: " + path);
    }
  }
}

void TPdvSAT::SalvarCFe(const std::string& path, const char* log) {
  cfe_->SaveToFile(path);
  DoLog(log + path);
}

void TPdvSAT::SalvarEnvio(const std::string& dados, const std::string& sufixo, const char* log) {
  char sessao[16];
  std::snprintf(sessao, sizeof sessao, "%06d", numero_sessao_);
  // For example, with prefix "CFe" and session 42, the name is "CFe", the 14-digit local time,
  // then "-000042". The suffix and ".xml" follow, and the folder comes from the current CFe's CNPJ
  // and date.
  std::string nome = config_arquivos_.PrefixoArqCFe +
                     base::FormatDateTime("yyyymmddhhnnss", base::Now()) + "-" + sessao;
  std::string path = CalcCFeNomeArq(config_arquivos_.PastaEnvio(), nome, sufixo, ".xml");
  // An existing file is never replaced with empty data. Otherwise the file is written atomically.
  if (!(dados.empty() && std::filesystem::exists(path))) base::WriteFileAtomic(path, dados);
  DoLog(log + path);
}

namespace {

// `dir`, created when missing, + the name (`nome`, or `prefixo` + `chave`) + `sufixo` +
// `extensao`.
std::string NomeArq(const std::string& dir, std::string nome, const std::string& prefixo,
                    const std::string& chave, const std::string& sufixo,
                    const std::string& extensao) {
  // The folder is created on every call. The name is appended directly, so `dir` must already end
  // with a separator.
  std::filesystem::create_directories(dir);
  // An explicit name wins. For example, prefix "AD" and key "K1" with suffix "-x" give dir + "AD"
  // + "K1" + "-x" + ".xml".
  if (nome.empty()) nome = prefixo + chave;
  return dir + nome + sufixo + extensao;
}

}  // namespace

std::string TPdvSAT::CalcPath(const std::string& APath, const std::string& CNPJ,
                              base::TDateTime Data) {
  // ConfigArquivos builds the folder. This component only supplies its issuer CNPJ, its model name
  // (PrefixoCFe) and OnCalcPath.
  return config_arquivos_.CalcPath(APath, CNPJ, Data, config_.emit_CNPJ, GetNomeModeloCFe(),
                                   OnCalcPath);
}

std::string TPdvSAT::CalcCFeNomeArq(const std::string& Pasta, const std::string& NomeArquivo,
                                    const std::string& Sufixo, const std::string& Extensao) {
  // The folder comes from the sale's issuer and emission date, and the name from its key.
  return NomeArq(CalcPath(Pasta, cfe_->Emit.CNPJ, cfe_->ide.dEmi()), NomeArquivo,
                 config_arquivos_.PrefixoArqCFe, cfe_->infCFe.ID, Sufixo, Extensao);
}

std::string TPdvSAT::CalcCFeCancNomeArq(const std::string& Pasta, const std::string& NomeArquivo,
                                        const std::string& Sufixo, const std::string& Extensao) {
  // Date 0 places the cancellation in the folder for now, not for a date taken from the coupon.
  return NomeArq(CalcPath(Pasta, cfe_canc_->CNPJ(), 0), NomeArquivo,
                 config_arquivos_.PrefixoArqCFeCanc, cfe_canc_->ID, Sufixo, Extensao);
}

}  // namespace tarvik::sat
