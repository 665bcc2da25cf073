// TSat::PreparaSat and TSat::EnviarSat: the issue of one recorded sale, from the
// opened sale to the recorded, committed coupon.
#include <exception>
#include <mutex>

#include "base/code_page.h"
#include "base/date_time.h"
#include "base/exceptions.h"
#include "base/file_util.h"
#include "base/text.h"
#include "cfe/cfe.h"
#include "db/data_set.h"
#include "model/config_email.h"
#include "model/data_module.h"
#include "model/envia_email.h"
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

    dispositivo.lock();
    guardado(erro, "Erro ao Ajustar CUPOM! ", "AjustarSAT", [&] { AjustaPdvSat(); });
    guardado(erro, "Erro ao Emitir CUPOM! ", "GerarSAT", [&] { GerarSat(codmov); });
    guardado(erro, "Erro ao Enviar CUPOM! ", "EnviarSAT", [&] { EnviarSat(codmov); });
    if (config_.bImpressao) {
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

std::string TSat::CaminhoVendas() {
  if (IBQ_Empresa->FieldByName("NIVEL").AsInteger() == 19 &&
      IBQ_Empresa->FieldByName("CODIGO").AsInteger() == 2)
    return "\\\\" + config_.Ini.ReadString("Sat", "ServidorVendas", "") + "\\ZEL\\TARVIK\\Vendas";
  return "\\\\" + SysComputerName() + "\\ZEL\\LUDRA\\Vendas";
}

bool TSat::EnviarSat(int32_t codmov) {
  PdvSat1->ConsultarSAT();
  std::string retorno_venda;  // the device's raw answer, or why there is none
  try {
    PdvSat1->EnviarDadosVenda(mVendaEnviar);
    retorno_venda = PdvSat1->RespostaComando();
  } catch (...) {
    // A failing sale command is a refused sale: the answer left decides.
    retorno_venda = mensagem(std::current_exception());
  }
  const cfe::TCFe& cupom = PdvSat1->CFe();
  // Accepted, and the returned coupon was decoded (it has a key to record).
  if (PdvSat1->Resposta().codigoDeRetorno() == 6000 && !cupom.infCFe.ID.empty()) {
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

    LoadXML(cupom.XMLOriginal());
    IBDS_Movto->Close();
    IBDS_Movto->ParamByName("CODIGO").SetAsInteger(codmov);
    IBDS_Movto->Open();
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

void TSat::LoadXML(const std::string& xml) {
  std::filesystem::path arquivo = platform::ExecutablePath().parent_path() / "mRecebido-temp.xml";
  base::WriteFileAtomic(arquivo, base::Utf8ToAnsi(xml));
}

}  // namespace tarvik::model
