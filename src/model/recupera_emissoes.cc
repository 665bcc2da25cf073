#include "model/recupera_emissoes.h"

#include <optional>
#include <string>
#include <vector>

#include "base/date_time.h"
#include "base/exceptions.h"
#include "base/file_util.h"
#include "base/text.h"
#include "cfe/cfe.h"
#include "db/data_set.h"
#include "model/autoridade.h"
#include "model/decisao_emissao.h"
#include "model/sat.h"
#include "sat/cfe_canc.h"
#include "sat/pdv_sat.h"

namespace tarvik::model {
namespace {

using journal::EstadoEmissao;

// Asks the authority again for the session of `emissao`; an answer that says issued is
// kept (flushed) before its coupon is decoded. A cancellation's session is asked of the
// device itself.
TRespostaAutoridade consultar_sessao(TAutoridade& autoridade, sat::TPdvSAT& sat,
                                     const journal::TEmissao& emissao, journal::TDiario& diario) {
  auto guardar = [&](const TRespostaVenda& venda, const std::string& resposta) {
    diario.GuardarResposta(emissao.Id, resposta, EstadoEmissao::Emitida, venda.Chave);
  };
  if (emissao.Tipo == journal::TipoEmissao::Cancelamento)
    return TAutoridadeSat(sat).ConsultarCancelamento(emissao.Sessao, guardar);
  return autoridade.Consultar(emissao.Sessao, guardar);
}

std::string sessao(const journal::TEmissao& emissao) {
  return "sessão " + std::to_string(emissao.Sessao);
}

// The document that the command of `emissao` made, `obter` taking it from the last
// answer: from the kept answer, else from the device asked again. nullptr when the device
// made none (the entry is closed as not issued). Raises, closing nothing, when it made
// one that cannot be read, or says nothing conclusive: an entry whose coupon the device
// issued is never closed as not issued.
template <typename Obter>
auto documento_da_emissao(TAutoridade& autoridade, sat::TPdvSAT& sat,
                          const journal::TEmissao& emissao, journal::TDiario& diario, Obter&& obter)
    -> decltype(obter()) {
  decltype(obter()) documento = nullptr;
  std::string erro_leitura;
  if (emissao.Estado == EstadoEmissao::Emitida) {
    try {
      autoridade.Carregar(emissao.Resposta);
      documento = obter();
    } catch (const std::exception& erro) {
      erro_leitura = erro.what();
    }
  }
  if (documento) return documento;
  // The kept answer is unreadable, or there is none: the device is asked again.
  const TRespostaAutoridade r = consultar_sessao(autoridade, sat, emissao, diario);
  const TVeredito veredito = r.Venda.Veredito;
  if (emissao.Estado == EstadoEmissao::Emitida || veredito == TVeredito::Emitida) {
    if (veredito == TVeredito::Emitida && !r.Erro) documento = obter();
    // It waits for a readable copy, or for support.
    if (!documento)
      throw std::runtime_error(
          "O SAT emitiu o cupom " + (r.Venda.Chave.empty() ? emissao.Chave : r.Venda.Chave) + " (" +
          sessao(emissao) + ") mas ele não pôde ser lido" +
          (veredito == TVeredito::SessaoDesconhecida ? " e o SAT não guarda mais a sessão" : "") +
          ": " + (r.Erro ? base::Mensagem(r.Erro) : erro_leitura));
    return documento;
  }
  if (veredito == TVeredito::NaoEmitida || veredito == TVeredito::SessaoDesconhecida) {
    diario.GuardarResposta(emissao.Id, r.Texto, EstadoEmissao::NaoEmitida);
    return nullptr;
  }
  throw std::runtime_error("Sessão " + std::to_string(emissao.Sessao) +
                           " sem resposta conclusiva do SAT: " + r.Texto);
}

}  // namespace

void TSat::AbrirVendaDaEmissao(const journal::TEmissao& emissao) {
  if (!DataModule1) CriarDataModule();
  AbrirVenda(TPedido{emissao.Codmov, emissao.Empresa, ""});
}

EstadoEmissao TSat::RecuperarEmissao(const journal::TEmissao& emissao, journal::TDiario& diario) {
  if (emissao.Modelo == 65) return RecuperarNfce(emissao, diario);
  if (emissao.Tipo == journal::TipoEmissao::Cancelamento)
    return RecuperarCancelamento(emissao, diario);
  AbrirVendaDaEmissao(emissao);
  AjustaPdvSat();
  TAutoridade& autoridade = Autoridade();
  const cfe::TCFe* cupom = documento_da_emissao(autoridade, *PdvSat1, emissao, diario,
                                                [&] { return autoridade.Documento(); });
  if (!cupom) return EstadoEmissao::NaoEmitida;
  // A row that records this very coupon (the process ended after its commit) is left as it is.
  if (!(IBDS_Movto->FieldByName("SAT_STATUS").AsString() == "ENVIADA" &&
        IBDS_Movto->FieldByName("SAT_CHAVE").AsString() == cupom->infCFe.ID)) {
    RegistrarCupom(*cupom);
    ReabrirMovto();
  }
  const TEntrega entrega = EntregaDoCupom(emissao.Id);
  diario.Registrar(emissao.Id, entrega.Email, entrega.Impressao);
  return EstadoEmissao::Registrada;
}

EstadoEmissao TSat::RecuperarCancelamento(const journal::TEmissao& emissao,
                                          journal::TDiario& diario) {
  AbrirVendaDaEmissao(emissao);
  AjustaPdvSat();
  TAutoridadeSat autoridade(*PdvSat1);
  const sat::TCFeCanc* cancelamento = documento_da_emissao(
      autoridade, *PdvSat1, emissao, diario, [&] { return autoridade.Cancelamento(); });
  if (!cancelamento) return EstadoEmissao::NaoEmitida;
  // A row already cancelled (the process ended after its commit) is left as it is.
  if (IBDS_Movto->FieldByName("SAT_STATUS").AsString() != "CANCELADA")
    RegistrarCancelamento(*cancelamento);
  diario.Registrar(emissao.Id, false, false);
  return EstadoEmissao::Registrada;
}

void TSat::RegistrarDeNovo(const journal::TEmissao& emissao) {
  if (emissao.Resposta.empty())
    throw std::runtime_error("A venda " + std::to_string(emissao.Codmov) + " teve o cupom " +
                             emissao.Chave +
                             " registrado, mas o diário não guarda sua resposta para registrá-lo "
                             "de novo; nada foi enviado.");
  AjustaPdvSat();
  TAutoridade& autoridade = Autoridade();
  autoridade.Carregar(emissao.Resposta);  // the file is saved again
  const cfe::TCFe* cupom = autoridade.Documento();
  if (!cupom || cupom->infCFe.ID != emissao.Chave)
    throw std::runtime_error("A resposta guardada da " + sessao(emissao) + " não traz o cupom " +
                             emissao.Chave);
  RegistrarCupom(*cupom);
}

void TSat::EncerrarEmissao(const journal::TEmissao& emissao, journal::TDiario& diario,
                           const std::string& motivo) {
  if (!emissao.Pendente())
    throw std::runtime_error("A emissão " + std::to_string(emissao.Id) + " já está fechada (" +
                             journal::NomeEstado(emissao.Estado) + ")");
  if (emissao.Modelo == 65) return EncerrarNfce(emissao, diario, motivo);
  AbrirVendaDaEmissao(emissao);
  AjustaPdvSat();
  const TRespostaAutoridade r = consultar_sessao(Autoridade(), *PdvSat1, emissao, diario);
  const std::string& resposta = r.Texto;
  PdvSat1->DesInicializar();
  if (r.Venda.Veredito == TVeredito::Emitida)
    throw std::runtime_error("O SAT emitiu o cupom " + r.Venda.Chave + " nesta " + sessao(emissao) +
                             "; ele é registrado pela recuperação, não encerrado.");
  if (r.Venda.Veredito == TVeredito::Inconclusiva)
    throw std::runtime_error("O SAT não respondeu de forma conclusiva sobre a " + sessao(emissao) +
                             ": " + resposta);
  const std::string observacao = "Encerrada pelo suporte: " + motivo + " (SAT: " + resposta + ")";
  if (emissao.Estado == EstadoEmissao::Emitida) {
    // The device no longer keeps the session of the coupon it issued.
    diario.Fechar(emissao.Id, EstadoEmissao::Encerrada, observacao);
  } else {
    diario.Fechar(emissao.Id, EstadoEmissao::NaoEmitida, observacao);
  }
}

void TSat::EnviarEmailDevido(const journal::TEmissao& emissao, journal::TDiario& diario) {
  AbrirVendaDaEmissao(emissao);
  try {
    if (emissao.Modelo == 65) {
      EnviarEmailNfce(base::ReadWholeFile(ArquivoCupom()));
    } else {
      cfe::TCFe cupom;
      LerCupomDaVenda(cupom);
      EnviarEmailDaVenda(cupom);
    }
  } catch (const std::exception& falha) {
    diario.Anotar(emissao.Id, std::string("E-mail: ") + falha.what());
    throw;
  }
  diario.QuitarEmail(emissao.Id);
}

namespace {

journal::TRecuperacao recuperar(const std::filesystem::path& pasta, const TAmbiente& ambiente,
                                journal::TDiario& diario, std::optional<int32_t> codmov) {
  journal::TRecuperacao resultado;
  std::vector<journal::TEmissao> pendentes;
  try {
    pendentes = diario.Pendentes();
  } catch (const std::exception& erro) {
    resultado.Erro = erro.what();
    return resultado;
  }
  if (codmov)
    std::erase_if(pendentes, [&](const journal::TEmissao& e) { return e.Codmov != *codmov; });
  if (pendentes.empty()) return resultado;
  for (const journal::TEmissao& emissao : pendentes) {
    try {
      TSat sat(pasta, ambiente);
      switch (sat.RecuperarEmissao(emissao, diario)) {
        case EstadoEmissao::Registrada:
          ++resultado.Registradas;
          break;
        case EstadoEmissao::NaoEmitida:
          ++resultado.NaoEmitidas;
          break;
        default:
          break;
      }
    } catch (const std::exception& erro) {
      const std::string texto = "Venda " + std::to_string(emissao.Codmov) + ": " + erro.what();
      if (resultado.Erro.empty()) resultado.Erro = texto;
      try {
        diario.Anotar(emissao.Id, erro.what());
      } catch (const std::exception&) {
        // the journal's own failure is its Problema
      }
    }
  }
  try {
    resultado.Pendentes = static_cast<int>(diario.Pendentes().size());
  } catch (const std::exception& erro) {
    if (resultado.Erro.empty()) resultado.Erro = erro.what();
  }
  resultado.Momento = base::FormatDateTime("yyyy-mm-dd hh:nn:ss", base::Now());
  diario.SetUltimaRecuperacao(resultado);
  return resultado;
}

}  // namespace

journal::TRecuperacao RecuperarEmissoes(const std::filesystem::path& pasta,
                                        const TAmbiente& ambiente, journal::TDiario& diario) {
  return recuperar(pasta, ambiente, diario, std::nullopt);
}

journal::TRecuperacao RecuperarEmissoes(const std::filesystem::path& pasta,
                                        const TAmbiente& ambiente, journal::TDiario& diario,
                                        int32_t codmov) {
  return recuperar(pasta, ambiente, diario, codmov);
}

int TransmitirContingencias(const std::filesystem::path& pasta, const TAmbiente& ambiente,
                            journal::TDiario& diario) {
  std::vector<journal::TEmissao> pendentes;
  try {
    pendentes = diario.Transmissoes(journal::TransmissaoNfce::Pendente);
  } catch (const std::exception&) {
    return 0;  // the health report says why
  }
  int restantes = 0;
  for (const journal::TEmissao& emissao : pendentes) {
    // An entry not yet recorded is recovery's first.
    if (emissao.Estado != EstadoEmissao::Registrada) {
      ++restantes;
      continue;
    }
    try {
      TSat sat(pasta, ambiente);
      sat.TransmitirNfce(emissao, diario);
    } catch (const std::exception& erro) {
      ++restantes;
      try {
        diario.Anotar(emissao.Id, erro.what());
      } catch (const std::exception&) {
      }
    }
  }
  return restantes;
}

void EnviarEmailsDevidos(const std::filesystem::path& pasta, const TAmbiente& ambiente,
                         journal::TDiario& diario, std::chrono::seconds intervalo) {
  std::vector<journal::TEmissao> devidos;
  try {
    devidos = diario.EmailsDevidos(intervalo);
  } catch (const std::exception&) {
    return;  // the health report says why
  }
  for (const journal::TEmissao& emissao : devidos) {
    try {
      TSat sat(pasta, ambiente);
      sat.EnviarEmailDevido(emissao, diario);
    } catch (const std::exception&) {
      // noted in the entry; tried again after `intervalo`
    }
  }
}

}  // namespace tarvik::model
