#include "model/recupera_emissoes.h"

#include <string>
#include <vector>

#include "base/date_time.h"
#include "base/text.h"
#include "cfe/cfe.h"
#include "db/data_set.h"
#include "model/decisao_emissao.h"
#include "model/sat.h"
#include "sat/pdv_sat.h"

namespace tarvik::model {
namespace {

using journal::EstadoEmissao;

// What the device says now of the session of `emissao`. An answer that says issued is
// kept (flushed) before its coupon is decoded; a coupon the device returned readable is
// left loaded and saved in `sat`.
TRespostaVenda consultar_sessao(sat::TPdvSAT& sat, const journal::TEmissao& emissao,
                                journal::TDiario& diario, std::string& erro_leitura) {
  sat.Inicializar();
  sat.OnRespostaVenda = [&](sat::TPdvSAT& s) {
    const TRespostaVenda r = LerConsultaSessao(s.RespostaComando(), emissao.Sessao);
    if (r.Veredito == TVeredito::Emitida)
      diario.GuardarResposta(emissao.Id, r.Original, EstadoEmissao::Emitida, r.Chave);
  };
  try {
    sat.ConsultarNumeroSessao(emissao.Sessao);
  } catch (const std::exception& erro) {
    sat.OnRespostaVenda = nullptr;
    if (sat.RespostaComando().empty()) throw;  // no answer at all
    erro_leitura = erro.what();
  }
  sat.OnRespostaVenda = nullptr;
  const TRespostaVenda r = LerConsultaSessao(sat.RespostaComando(), emissao.Sessao);
  // The stored answer inside an 11000 one is decoded from its own coding.
  if (r.Veredito == TVeredito::Emitida && erro_leitura.empty() &&
      sat.Resposta().codigoDeRetorno() != 6000) {
    try {
      sat.CarregarResposta(r.Original);
    } catch (const std::exception& erro) {
      erro_leitura = erro.what();
    }
  }
  return r;
}

bool cupom_lido(sat::TPdvSAT& sat) {
  return sat.Resposta().codigoDeRetorno() == 6000 && !sat.CFe().infCFe.ID.empty();
}

std::string sessao(const journal::TEmissao& emissao) {
  return "sessão " + std::to_string(emissao.Sessao);
}

}  // namespace

void TSat::AbrirVendaDaEmissao(const journal::TEmissao& emissao) {
  if (!DataModule1) CriarDataModule();
  AbrirVenda(TPedido{emissao.Codmov, emissao.Empresa});
}

EstadoEmissao TSat::RecuperarEmissao(const journal::TEmissao& emissao, journal::TDiario& diario) {
  AbrirVendaDaEmissao(emissao);
  AjustaPdvSat();
  std::string erro_leitura;
  std::string chave = emissao.Chave;
  if (emissao.Estado == EstadoEmissao::Emitida) {
    try {
      PdvSat1->CarregarResposta(emissao.Resposta);
    } catch (const std::exception& erro) {
      erro_leitura = erro.what();
    }
  }
  if (!cupom_lido(*PdvSat1) || !erro_leitura.empty()) {
    // The kept answer is unreadable, or there is none: the device is asked again.
    std::string erro_consulta;
    const TRespostaVenda r = consultar_sessao(*PdvSat1, emissao, diario, erro_consulta);
    const bool emitida =
        emissao.Estado == EstadoEmissao::Emitida || r.Veredito == TVeredito::Emitida;
    if (!r.Chave.empty()) chave = r.Chave;
    if (emitida) {
      if (r.Veredito == TVeredito::Emitida && erro_consulta.empty() && cupom_lido(*PdvSat1)) {
        erro_leitura.clear();
      } else {
        // Never closed as not issued: it waits for a readable copy, or for support.
        throw std::runtime_error("O SAT emitiu o cupom " + chave + " (" + sessao(emissao) +
                                 ") mas ele não pôde ser lido" +
                                 (r.Veredito == TVeredito::SessaoDesconhecida
                                      ? " e o SAT não guarda mais a sessão"
                                      : "") +
                                 ": " + (erro_consulta.empty() ? erro_leitura : erro_consulta));
      }
    } else if (r.Veredito == TVeredito::NaoEmitida || r.Veredito == TVeredito::SessaoDesconhecida) {
      diario.GuardarResposta(emissao.Id, PdvSat1->RespostaComando(), EstadoEmissao::NaoEmitida);
      return EstadoEmissao::NaoEmitida;
    } else {
      throw std::runtime_error("Sessão " + std::to_string(emissao.Sessao) +
                               " sem resposta conclusiva do SAT: " + PdvSat1->RespostaComando());
    }
  }
  chave = PdvSat1->CFe().infCFe.ID;
  // A row that records this very coupon (the process ended after its commit) is left as it is.
  if (!(IBDS_Movto->FieldByName("SAT_STATUS").AsString() == "ENVIADA" &&
        IBDS_Movto->FieldByName("SAT_CHAVE").AsString() == chave)) {
    RegistrarCupom(PdvSat1->CFe());
    ReabrirMovto();
  }
  const TEntrega entrega = EntregaDoCupom(emissao.Id);
  diario.Registrar(emissao.Id, entrega.Email, entrega.Impressao);
  return EstadoEmissao::Registrada;
}

void TSat::RegistrarDeNovo(const journal::TEmissao& emissao) {
  if (emissao.Resposta.empty())
    throw std::runtime_error("A venda " + std::to_string(emissao.Codmov) + " teve o cupom " +
                             emissao.Chave +
                             " registrado, mas o diário não guarda sua resposta para registrá-lo "
                             "de novo; nada foi enviado.");
  AjustaPdvSat();
  PdvSat1->CarregarResposta(emissao.Resposta);  // the file is saved again
  if (PdvSat1->CFe().infCFe.ID != emissao.Chave)
    throw std::runtime_error("A resposta guardada da " + sessao(emissao) + " não traz o cupom " +
                             emissao.Chave);
  RegistrarCupom(PdvSat1->CFe());
}

void TSat::EncerrarEmissao(const journal::TEmissao& emissao, journal::TDiario& diario,
                           const std::string& motivo) {
  if (!emissao.Pendente())
    throw std::runtime_error("A emissão " + std::to_string(emissao.Id) + " já está fechada (" +
                             journal::NomeEstado(emissao.Estado) + ")");
  AbrirVendaDaEmissao(emissao);
  AjustaPdvSat();
  std::string erro_leitura;
  const TRespostaVenda r = consultar_sessao(*PdvSat1, emissao, diario, erro_leitura);
  const std::string resposta = PdvSat1->RespostaComando();
  PdvSat1->DesInicializar();
  if (r.Veredito == TVeredito::Emitida)
    throw std::runtime_error("O SAT emitiu o cupom " + r.Chave + " nesta " + sessao(emissao) +
                             "; ele é registrado pela recuperação, não encerrado.");
  if (r.Veredito == TVeredito::Inconclusiva)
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
    cfe::TCFe cupom;
    LerCupomDaVenda(cupom);
    EnviarEmailDaVenda(cupom);
  } catch (const std::exception& falha) {
    diario.Anotar(emissao.Id, std::string("E-mail: ") + falha.what());
    throw;
  }
  diario.QuitarEmail(emissao.Id);
}

journal::TRecuperacao RecuperarEmissoes(const std::filesystem::path& pasta,
                                        db::TPoolSessoes* sessoes, journal::TDiario& diario) {
  journal::TRecuperacao resultado;
  std::vector<journal::TEmissao> pendentes;
  try {
    pendentes = diario.Pendentes();
  } catch (const std::exception& erro) {
    resultado.Erro = erro.what();
    return resultado;
  }
  if (pendentes.empty()) return resultado;
  for (const journal::TEmissao& emissao : pendentes) {
    try {
      TSat sat(pasta, sessoes);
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

void EnviarEmailsDevidos(const std::filesystem::path& pasta, db::TPoolSessoes* sessoes,
                         journal::TDiario& diario, std::chrono::seconds intervalo) {
  std::vector<journal::TEmissao> devidos;
  try {
    devidos = diario.EmailsDevidos(intervalo);
  } catch (const std::exception&) {
    return;  // the health report says why
  }
  for (const journal::TEmissao& emissao : devidos) {
    try {
      TSat sat(pasta, sessoes);
      sat.EnviarEmailDevido(emissao, diario);
    } catch (const std::exception&) {
      // noted in the entry; tried again after `intervalo`
    }
  }
}

}  // namespace tarvik::model
