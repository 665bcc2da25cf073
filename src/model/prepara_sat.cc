// TSat::PreparaSat and TSat::EnviarSat: the issue of one recorded sale, from the
// opened sale to the recorded, committed coupon.
#include <exception>
#include <mutex>
#include <optional>

#include "base/code_page.h"
#include "base/date_time.h"
#include "base/exceptions.h"
#include "base/file_util.h"
#include "base/text.h"
#include "cfe/cfe.h"
#include "db/data_set.h"
#include "journal/diario.h"
#include "model/config_email.h"
#include "model/data_module.h"
#include "model/envia_email.h"
#include "model/recupera_emissoes.h"
#include "model/relatorio_erro_venda.h"
#include "model/sat.h"
#include "platform/executable_path.h"
#include "sat/pdv_sat.h"

namespace tarvik::model {
namespace {

constexpr char kEntrada[] = "\r\r";  // every entry of the error text begins so

// Runs a step; an error of the component pack's kind becomes an entry of `erro`
// and the workflow goes on. Other kinds pass to the outer handler.
template <typename Passo>
void guardado(std::string& erro, const char* texto, const char* nome, Passo&& passo) {
  try {
    passo();
  } catch (const base::EPdvException& error) {
    erro += std::string(kEntrada) + texto + error.what() + "\r" + nome;
  }
}

std::string mensagem(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "erro desconhecido";
  }
}

}  // namespace

bool TSat::PreparaSat(std::string& erro, int32_t codmov) {
  erro.clear();
  CODMOV = codmov;
  std::mutex proprio;  // a TSat without the service's lock has the device to itself
  std::unique_lock<std::mutex> dispositivo(TravaSAT ? *TravaSAT : proprio, std::defer_lock);
  try {
    if (!DataModule1) CriarDataModule();
    AbrirVenda(COD_EMPRESA);
    if (Diario && !Diario->Disponivel())
      throw journal::EDiario(Diario->Problema() + ". Nenhum cupom é emitido sem o diário.");

    dispositivo.lock();
    const TSituacaoVenda situacao = SituacaoDaVenda(codmov);
    if (situacao == TSituacaoVenda::AEmitir) {
      guardado(erro, "Erro ao Ajustar CUPOM! ", "AjustarSAT", [&] { AjustaPdvSat(); });
      guardado(erro, "Erro ao Emitir CUPOM! ", "GerarSAT", [&] { GerarSat(codmov); });
      guardado(erro, "Erro ao Enviar CUPOM! ", "EnviarSAT", [&] { EnviarSat(codmov); });
    } else if (situacao == TSituacaoVenda::Recuperada) {
      ReabrirMovto(codmov);
    }
    // A coupon recorded by an earlier request was printed then.
    if (config_.bImpressao && situacao != TSituacaoVenda::JaRegistrada) {
      try {
        ImprimirCupomDaVenda();
      } catch (...) {
        erro += std::string(kEntrada) +
                "SAT Gerado e Enviado! \rFalha na impressão: " + mensagem(std::current_exception());
      }
    }
    PdvSat1->DesInicializar();
    dispositivo.unlock();

    if (DataModule1->IBT_Ludra.InTransaction()) DataModule1->IBT_Ludra.Commit();
    LiberarDataModule();
    return true;
  } catch (...) {
    erro += std::string(kEntrada) + "Erro ao GERAR SAT! " + mensagem(std::current_exception());
    // The library is released (still under the lock) and what was not committed is
    // rolled back; a recorded coupon was committed when it was recorded.
    LiberarDataModule();
    return false;
  }
}

TSat::TSituacaoVenda TSat::SituacaoDaVenda(int32_t codmov) {
  bool pendente = false;
  if (Diario) {
    pendente = Diario->PendenteDaVenda(codmov).has_value();
    RecuperarEmissoes(folder_, sessoes_, *Diario);
    // What the device did with an earlier command for this sale must be known first.
    if (std::optional<journal::TEmissao> emissao = Diario->PendenteDaVenda(codmov))
      throw journal::EDiario(
          "A venda " + std::to_string(codmov) + " tem uma emissão anterior (sessão " +
          std::to_string(emissao->Sessao) + ") que o SAT ainda não confirmou; nada foi enviado. " +
          emissao->Observacao);
  }
  if (base::UpperCase(base::Trim(config_.Ini.ReadString("Sat", "ReenviarVendaEnviada", "N"))) ==
      "S")
    return TSituacaoVenda::AEmitir;
  // Read again: another request may have recorded it while this one waited.
  TDataSet movto(DataModule1->IBD_Ludra);
  movto.SetSQL({"SELECT SAT_STATUS, SAT_CHAVE FROM MOVTO WHERE CODIGO = :CODIGO"});
  movto.ParamByName("CODIGO").SetAsInteger(codmov);
  movto.Open();
  const bool registrada = !movto.Eof() && movto.FieldByName("SAT_STATUS").AsString() == "ENVIADA" &&
                          !base::Trim(movto.FieldByName("SAT_CHAVE").AsString()).empty();
  if (!registrada) return TSituacaoVenda::AEmitir;
  return pendente ? TSituacaoVenda::Recuperada : TSituacaoVenda::JaRegistrada;
}

void TSat::ReabrirMovto(int32_t codmov) {
  IBDS_Movto->Close();
  IBDS_Movto->ParamByName("CODIGO").SetAsInteger(codmov);
  IBDS_Movto->Open();
}

std::string TSat::CaminhoVendas() {
  if (IBQ_Empresa->FieldByName("NIVEL").AsInteger() == 19 &&
      IBQ_Empresa->FieldByName("CODIGO").AsInteger() == 2)
    return "\\\\" + config_.Ini.ReadString("Sat", "ServidorVendas", "") + "\\ZEL\\TARVIK\\Vendas";
  return "\\\\" + SysComputerName() + "\\ZEL\\LUDRA\\Vendas";
}

bool TSat::EnviarSat(int32_t codmov) {
  PdvSat1->ConsultarSAT();
  int64_t entrada = 0;
  int sessao = 0;
  if (Diario) {
    sessao = Diario->NovaSessao();
    entrada = Diario->Abrir(codmov, COD_EMPRESA, sessao, mVendaEnviar);
    // The sale command takes the journaled number; later commands draw their own.
    PdvSat1->OnGetNumeroSessao = [sessao, primeiro = true](int& numero) mutable {
      if (primeiro) numero = sessao;
      primeiro = false;
    };
  }
  std::string retorno_venda;  // the device's raw answer, or why there is none
  std::exception_ptr erro_envio;
  try {
    PdvSat1->EnviarDadosVenda(mVendaEnviar);
    retorno_venda = PdvSat1->RespostaComando();
  } catch (...) {
    // A failing sale command is a refused sale: the answer left decides.
    erro_envio = std::current_exception();
    retorno_venda = mensagem(erro_envio);
  }
  PdvSat1->OnGetNumeroSessao = nullptr;
  const cfe::TCFe& cupom = PdvSat1->CFe();
  // Accepted, and the returned coupon was decoded (it has a key to record).
  const bool emitido = PdvSat1->Resposta().codigoDeRetorno() == 6000 && !cupom.infCFe.ID.empty();
  // A decoded coupon whose file could not be saved (a full disk) is not recorded yet: a
  // row must never point to a file that is not there. The journal keeps its answer, and
  // recovery saves and records it once it can; the request reports the error.
  const bool aceita = emitido && !erro_envio;
  if (Diario) {
    using journal::EstadoEmissao;
    const EstadoEmissao estado = emitido ? EstadoEmissao::Emitida
                                 : NadaEmitido(PdvSat1->Resposta(), sessao)
                                     ? EstadoEmissao::NaoEmitida
                                     : EstadoEmissao::Aberta;
    // Best effort: an entry left open is settled by asking the device for the session.
    try {
      Diario->GuardarResposta(entrada, PdvSat1->RespostaComando(), estado,
                              emitido ? cupom.infCFe.ID : "", emitido && !aceita);
    } catch (const journal::EDiario&) {
    }
  }
  if (emitido && !aceita) std::rethrow_exception(erro_envio);
  if (aceita) {
    RegistrarCupom(codmov, cupom);
    if (Diario) {
      try {
        Diario->Fechar(entrada, journal::EstadoEmissao::Registrada);
      } catch (const journal::EDiario&) {
        // recovery finds the row recording this coupon and closes the entry
      }
    }
    LoadXML(cupom.XMLOriginal());
    ReabrirMovto(codmov);
    const std::string OBSERV3 = IBDS_Movto->FieldByName("OBSERV3").AsString();
    if (!base::Trim(OBSERV3).empty()) {
      auto empresa = [&](const char* coluna) {
        return IBQ_Empresa->FieldByName(coluna).AsString();
      };
      EnviaEmail(DataModule1->PdvMail1, *PdvSATExtrato1, cupom,
                 TEmpresaEmail{empresa("FANTASIA"), empresa("EMAIL_LOGIN"), empresa("EMAIL_SENHA"),
                               empresa("EMAIL_SMTP"), empresa("EMAIL_PORTA"), empresa("EMAIL_SSL"),
                               empresa("EMAIL_TLS")},
                 TCupomEmail{codmov, OBSERV3, PastaPDFEmail(), ArquivoCupom()},
                 LerConfigEmail(config_.Ini).VerificarCertificado);
    }
    return false;
  }
  EnviarRelatorioErroVenda(DataModule1->PdvMail1, LerConfigEmail(config_.Ini),
                           IBQ_Empresa->FieldByName("FANTASIA").AsString(), PdvSat1->Resposta(),
                           retorno_venda, codmov, COD_EMPRESA);
  return false;
}

void TSat::RegistrarCupom(int32_t codmov, const cfe::TCFe& cupom) {
  const base::TDateTime agora = base::Now();
  TDataSet update(DataModule1->IBD_Ludra);
  update.SetSQL({
      "UPDATE MOVTO SET SERIE = :SERIE, SAT_STATUS = :STATUS, SAT_NRO = :NRO,",
      "SAT_CAMINHO = :CAM, SAT_CHAVE = :CHAVE, NF_DATA = :DATA, NF_DATA_SAIDA = :DATA, "
      "NF_HORA = :HORA",
      "WHERE CODIGO = :CODIGO",
  });
  update.ParamByName("SERIE").SetAsString("0");
  update.ParamByName("STATUS").SetAsString("ENVIADA");
  update.ParamByName("NRO").SetAsInteger(cupom.ide.nCFe);
  update.ParamByName("CAM").SetAsString(CaminhoVendas());
  update.ParamByName("CHAVE").SetAsString(cupom.infCFe.ID);
  update.ParamByName("DATA").SetAsDateTime(base::TDateTime(static_cast<int64_t>(agora)));
  update.ParamByName("HORA").SetAsDateTime(agora);
  update.ParamByName("CODIGO").SetAsInteger(codmov);
  update.ExecSQL();
  // The device has issued the coupon: nothing that follows may undo its record.
  DataModule1->IBT_Ludra.Commit();
  DataModule1->IBT_Ludra.StartTransaction();
}

void TSat::LoadXML(const std::string& xml) {
  std::filesystem::path arquivo = platform::ExecutablePath().parent_path() / "mRecebido-temp.xml";
  base::WriteFileAtomic(arquivo, base::Utf8ToAnsi(xml));
}

}  // namespace tarvik::model
