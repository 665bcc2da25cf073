// TSat::PreparaSat and TSat::EnviarSat: the issue of one recorded sale, from the
// opened sale to the recorded, committed coupon, then what it owes the customer.
#include <exception>
#include <memory>
#include <mutex>
#include <optional>

#include "base/code_page.h"
#include "base/date_time.h"
#include "base/exceptions.h"
#include "base/file_util.h"
#include "base/text.h"
#include "cfe/cfe.h"
#include "db/data_set.h"
#include "db/database_error.h"
#include "journal/diario.h"
#include "model/autoridade.h"
#include "model/config_email.h"
#include "model/data_module.h"
#include "model/envia_email.h"
#include "model/local_cupons.h"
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

// Firebird's words for a row another transaction holds (this one does not wait).
bool linha_travada(const db::EDatabaseError& erro) {
  const std::string texto = erro.what();
  return texto.find("lock conflict") != std::string::npos ||
         texto.find("deadlock") != std::string::npos ||
         texto.find("update conflicts") != std::string::npos;
}

}  // namespace

bool TSat::PreparaSat(std::string& erro, const TPedido& pedido) {
  erro.clear();
  entrega_ = {};
  std::unique_lock<TTravaSAT> dispositivo = TravaDoDispositivo();
  try {
    if (!DataModule1) CriarDataModule();
    AbrirVenda(pedido);
    if (Diario && !Diario->Disponivel())
      throw journal::EDiario(Diario->Problema() + ". Nenhum cupom é emitido sem o diário.");

    dispositivo.lock();
    const TAcaoVenda acao = AcaoDaVenda();
    if (acao == TAcaoVenda::Emitir && EhNfce()) {
      guardado(erro, "Erro ao Emitir NFC-e! ", "EnviarNFCe", [&] { EnviarNfce(); });
    } else if (acao == TAcaoVenda::Emitir) {
      std::string venda;  // the sale XML; a step that fails leaves it empty
      guardado(erro, "Erro ao Ajustar CUPOM! ", "AjustarSAT", [&] { AjustaPdvSat(); });
      guardado(erro, "Erro ao Emitir CUPOM! ", "GerarSAT", [&] { venda = GerarSat(); });
      guardado(erro, "Erro ao Enviar CUPOM! ", "EnviarSAT", [&] { EnviarSat(venda); });
    } else if (acao == TAcaoVenda::RegistrarDeNovo) {
      RegistrarDeNovo(*Diario->RegistradaDaVenda(pedido.Codmov));
    }
    PdvSat1->DesInicializar();
    // The row's lock goes with the commit; the device with the lock.
    if (DataModule1->IBT_Ludra.InTransaction()) DataModule1->IBT_Ludra.Commit();
    DataModule1->IBT_Ludra.StartTransaction();
    dispositivo.unlock();
    if (!entrega_.Recebido.empty()) LoadXML(entrega_.Recebido);

    // A coupon recorded by this request is owed to its customer; one recorded before
    // (or by recovery) owes what its journal entry says is still owed.
    if (Diario && entrega_.Entrada == 0 && !entrega_.RelatorioRecusa) {
      if (std::optional<journal::TEmissao> registrada = Diario->RegistradaDaVenda(pedido.Codmov)) {
        entrega_ = {};
        entrega_.Entrada = registrada->Id;
        entrega_.Email = registrada->DeveEmail;
        entrega_.Impressao = registrada->DeveImpressao;
      }
    }
    // Without a coupon recorded, a print configured after the issue still runs (and
    // reports the missing file), as for any issue that sent its sale.
    if (acao == TAcaoVenda::Emitir && config_.Sat.Impressao) entrega_.Impressao = true;
    Entregar(erro);

    if (DataModule1->IBT_Ludra.InTransaction()) DataModule1->IBT_Ludra.Commit();
    LiberarDataModule();
    return true;
  } catch (...) {
    erro +=
        std::string(kEntrada) + "Erro ao GERAR SAT! " + base::Mensagem(std::current_exception());
    // The library is released (still under the lock, when held) and what was not
    // committed is rolled back; a recorded coupon was committed when it was recorded.
    LiberarDataModule();
    return false;
  }
}

void TSat::ExigirSemPendencia() {
  const int32_t codmov = pedido_.Codmov;
  // What the device did with an earlier command for this sale must be known first.
  if (std::optional<journal::TEmissao> emissao = Diario->PendenteDaVenda(codmov)) {
    if (emissao->Modelo == 65)
      throw journal::EDiario(
          "A venda " + std::to_string(codmov) + " tem a NFC-e " + emissao->Chave +
          " enviada à SEFAZ e ainda não confirmada; nada foi enviado. " + emissao->Observacao);
    if (emissao->Estado == journal::EstadoEmissao::Emitida)
      throw journal::EDiario("A venda " + std::to_string(codmov) + " tem o cupom " +
                             emissao->Chave + " emitido pelo SAT (sessão " +
                             std::to_string(emissao->Sessao) +
                             ") e ainda não registrado; nada foi enviado. " + emissao->Observacao);
    throw journal::EDiario("A venda " + std::to_string(codmov) +
                           " tem uma emissão anterior (sessão " + std::to_string(emissao->Sessao) +
                           ") que o SAT ainda não confirmou; nada foi enviado. " +
                           emissao->Observacao);
  }
}

void TSat::TravarLinha(TDataSet& movto) {
  const int32_t codmov = pedido_.Codmov;
  movto.SetSQL({"SELECT SAT_STATUS, SAT_CHAVE FROM MOVTO WHERE CODIGO = :CODIGO WITH LOCK"});
  movto.ParamByName("CODIGO").SetAsInteger(codmov);
  try {
    movto.Open();
  } catch (const db::EDatabaseError& erro) {
    if (!linha_travada(erro)) throw;
    throw db::EDatabaseError("Venda em emissão por outro terminal (venda " +
                             std::to_string(codmov) + "); nada foi enviado.");
  }
}

TAcaoVenda TSat::AcaoDaVenda() {
  TSituacaoVenda situacao;
  if (Diario) {
    // The device's entries are settled in order; the authority's may each wait for its
    // time limit, so an NFC-e issue settles only its own sale's and leaves the rest to
    // the background.
    if (EhNfce()) {
      RecuperarEmissoes(folder_, ambiente_, *Diario, pedido_.Codmov);
    } else {
      RecuperarEmissoes(folder_, ambiente_, *Diario);
      ExigirSemPendencia();
    }
    situacao.RegistradaNoDiario = Diario->RegistradaDaVenda(pedido_.Codmov).has_value();
  }
  situacao.Reenviar = config_.Sat.ReenviarVendaEnviada;
  // Read again, and held until the coupon is recorded: another request may have
  // recorded it while this one waited, another terminal may be issuing it now.
  TDataSet movto(DataModule1->IBD_Ludra);
  TravarLinha(movto);
  // A cancelled coupon is recorded too: its sale is not sent (nor recorded) again.
  const std::string status = movto.Eof() ? "" : movto.FieldByName("SAT_STATUS").AsString();
  situacao.LinhaRegistrada = (status == "ENVIADA" || status == "CANCELADA") &&
                             !base::Trim(movto.FieldByName("SAT_CHAVE").AsString()).empty();
  // A recorded NFC-e sale (served offline while an earlier note's answer was lost) is not
  // held up by that note: the recovery settles it, and cancels it if it was authorized.
  if (Diario && EhNfce() && !situacao.LinhaRegistrada) ExigirSemPendencia();
  return DecidirVenda(situacao);
}

void TSat::ReabrirMovto() {
  IBDS_Movto->Close();
  IBDS_Movto->ParamByName("CODIGO").SetAsInteger(pedido_.Codmov);
  IBDS_Movto->Open();
}

std::string TSat::CaminhoVendas() {
  return LocalCupons().PastaRegistrada(IBQ_Empresa->FieldByName("NIVEL").AsInteger(),
                                       IBQ_Empresa->FieldByName("CODIGO").AsInteger());
}

TSat::TEntrega TSat::EntregaDoCupom(int64_t entrada) {
  TEntrega entrega;
  entrega.Entrada = entrada;
  entrega.Email = !base::Trim(IBDS_Movto->FieldByName("OBSERV3").AsString()).empty();
  entrega.Impressao = config_.Sat.Impressao;
  return entrega;
}

void TSat::EnviarSat(const std::string& venda_xml) {
  TAutoridade& autoridade = Autoridade();
  autoridade.Verificar();
  int64_t entrada = 0;
  int sessao = 0;  // without a journal, the component draws one
  if (Diario) {
    sessao = Diario->NovaSessao();
    entrada = Diario->Abrir(pedido_.Codmov, pedido_.Empresa, sessao, venda_xml);
  }
  // An answer that says issued is kept before its coupon is decoded and saved.
  const TRespostaAutoridade resposta = autoridade.Emitir(
      venda_xml, sessao, [&](const TRespostaVenda& venda, const std::string& texto) {
        NoDiario([&](journal::TDiario& d) {
          d.GuardarResposta(entrada, texto, journal::EstadoEmissao::Emitida, venda.Chave);
        });
      });
  if (resposta.Venda.Veredito == TVeredito::Emitida) {
    // Decoded and saved: recorded at once. Otherwise (an unreadable coupon, a full
    // disk) the journal keeps the answer and recovery records it once it can: a row
    // must never point to a file that is not there. The request reports the error.
    if (resposta.Erro) std::rethrow_exception(resposta.Erro);
    const cfe::TCFe* cupom = autoridade.Documento();
    if (!cupom) throw std::runtime_error("CF-e retornado pelo SAT sem chave de acesso (infCFe Id)");
    RegistrarCupom(*cupom);
    entrega_ = EntregaDoCupom(entrada);
    NoDiario(
        [&](journal::TDiario& d) { d.Registrar(entrada, entrega_.Email, entrega_.Impressao); });
    entrega_.Recebido = cupom->XMLOriginal();  // shown once the device is released
    return;
  }
  // A failing sale command is a refused sale: the answer left decides.
  NoDiario([&](journal::TDiario& d) {
    d.GuardarResposta(entrada, resposta.Texto,
                      resposta.Venda.Veredito == TVeredito::NaoEmitida
                          ? journal::EstadoEmissao::NaoEmitida
                          : journal::EstadoEmissao::Aberta);
  });
  entrega_.RelatorioRecusa = true;
  entrega_.RetornoVenda = resposta.Erro ? base::Mensagem(resposta.Erro) : resposta.Texto;
}

void TSat::NoDiario(const std::function<void(journal::TDiario&)>& escrita) {
  if (!Diario) return;
  try {
    escrita(*Diario);
  } catch (const journal::EDiario&) {
  }
}

void TSat::Entregar(std::string& erro) {
  if (EhNfce()) return EntregarNfce(erro);
  if (entrega_.RelatorioRecusa)
    EnviarRelatorioErroVenda(DataModule1->PdvMail1, config_.Email,
                             IBQ_Empresa->FieldByName("FANTASIA").AsString(), PdvSat1->Resposta(),
                             entrega_.RetornoVenda, pedido_.Codmov, pedido_.Empresa);
  if (!entrega_.Email && !entrega_.Impressao) return;
  ReabrirMovto();
  // The coupon in hand is the one this request recorded; one recorded before (or by
  // recovery) is read from the file its row records, once.
  std::unique_ptr<cfe::TCFe> lido;
  auto cupom = [&]() -> const cfe::TCFe& {
    const cfe::TCFe& recebido = PdvSat1->CFe();
    if (!recebido.infCFe.ID.empty() &&
        recebido.infCFe.ID == IBDS_Movto->FieldByName("SAT_CHAVE").AsString())
      return recebido;
    if (!lido) {
      auto novo = std::make_unique<cfe::TCFe>();
      LerCupomDaVenda(*novo);
      lido = std::move(novo);
    }
    return *lido;
  };
  EntregarDocumento(
      erro, [&] { EnviarEmailDaVenda(cupom()); }, [&] { ImprimirCupom(cupom()); },
      "SAT Gerado e Enviado! ");
}

void TSat::EntregarDocumento(std::string& erro, const std::function<void()>& email,
                             const std::function<void()>& imprimir, const char* emitido) {
  if (entrega_.Email) {
    try {
      email();
    } catch (const std::exception& falha) {
      NoDiario([&](journal::TDiario& d) {
        d.Anotar(entrega_.Entrada, std::string("E-mail: ") + falha.what());
      });
      throw;  // the print stays owed too
    }
    if (entrega_.Entrada) NoDiario([&](journal::TDiario& d) { d.QuitarEmail(entrega_.Entrada); });
  }
  if (entrega_.Impressao) {
    try {
      imprimir();
      if (entrega_.Entrada)
        NoDiario([&](journal::TDiario& d) { d.QuitarImpressao(entrega_.Entrada); });
    } catch (...) {
      erro += std::string(kEntrada) + emitido +
              "\rFalha na impressão: " + base::Mensagem(std::current_exception());
    }
  }
}

TEmpresaEmail TSat::EmpresaEmail() const {
  auto empresa = [&](const char* coluna) { return IBQ_Empresa->FieldByName(coluna).AsString(); };
  return TEmpresaEmail{empresa("FANTASIA"),   empresa("EMAIL_LOGIN"), empresa("EMAIL_SENHA"),
                       empresa("EMAIL_SMTP"), empresa("EMAIL_PORTA"), empresa("EMAIL_SSL"),
                       empresa("EMAIL_TLS")};
}

TCupomEmail TSat::CupomEmail() {
  return TCupomEmail{pedido_.Codmov, IBDS_Movto->FieldByName("OBSERV3").AsString(), PastaPDFEmail(),
                     ArquivoCupom()};
}

void TSat::EnviarEmailDaVenda(const cfe::TCFe& cupom) {
  EnviaEmail(DataModule1->PdvMail1, *PdvSATExtrato1, cupom, EmpresaEmail(), CupomEmail(),
             config_.Email.VerificarCertificado);
}

void TSat::RegistrarCupom(const cfe::TCFe& cupom) {
  RegistrarDocumento("0", cupom.ide.nCFe, cupom.infCFe.ID);
}

void TSat::RegistrarDocumento(const std::string& serie, int numero, const std::string& chave) {
  const int32_t codmov = pedido_.Codmov;
  const base::TDateTime agora = ambiente_.Agora();
  TDataSet update(DataModule1->IBD_Ludra);
  update.SetSQL({
      "UPDATE MOVTO SET SERIE = :SERIE, SAT_STATUS = :STATUS, SAT_NRO = :NRO,",
      "SAT_CAMINHO = :CAM, SAT_CHAVE = :CHAVE, NF_DATA = :DATA, NF_DATA_SAIDA = :DATA, "
      "NF_HORA = :HORA",
      "WHERE CODIGO = :CODIGO",
  });
  update.ParamByName("SERIE").SetAsString(serie);
  update.ParamByName("STATUS").SetAsString("ENVIADA");
  update.ParamByName("NRO").SetAsInteger(numero);
  update.ParamByName("CAM").SetAsString(CaminhoVendas());
  update.ParamByName("CHAVE").SetAsString(chave);
  update.ParamByName("DATA").SetAsDateTime(base::TDateTime(static_cast<int64_t>(agora)));
  update.ParamByName("HORA").SetAsDateTime(agora);
  update.ParamByName("CODIGO").SetAsInteger(codmov);
  if (update.ExecSQL() != 1) {
    DataModule1->IBT_Ludra.Rollback();
    DataModule1->IBT_Ludra.StartTransaction();
    throw db::EDatabaseError(
        "A linha da venda " + std::to_string(codmov) + " não foi encontrada no banco (MOVTO); " +
        (serie == "0" ? "o cupom " : "a NFC-e ") + chave + " fica no diário até ser registrado.");
  }
  // The document was issued: nothing that follows may undo its record.
  DataModule1->IBT_Ludra.Commit();
  DataModule1->IBT_Ludra.StartTransaction();
}

void TSat::LoadXML(const std::string& xml) {
  std::filesystem::path arquivo = platform::ExecutablePath().parent_path() / "mRecebido-temp.xml";
  // Only shown: not worth a flush.
  base::WriteFileForDisplay(arquivo, base::Utf8ToAnsi(xml));
}

}  // namespace tarvik::model
