#include "model/recupera_emissoes.h"

#include <string>
#include <vector>

#include "base/date_time.h"
#include "cfe/cfe.h"
#include "db/data_set.h"
#include "model/sat.h"
#include "sat/pdv_sat.h"
#include "sat/pdv_sat_resposta.h"

namespace tarvik::model {
namespace {

using journal::EstadoEmissao;

// Some devices answer a session query with 11000 followed by the stored answer; that
// answer (from its session number on), or `texto` as it is.
std::string resposta_original(const sat::TPdvSATResposta& resposta) {
  const std::vector<std::string>& campos = resposta.RetornoLst();
  const std::string& texto = resposta.RetornoStr();
  if (campos.size() < 3 || campos[1] != "11000") return texto;
  for (size_t k = 3; k < campos.size(); ++k) {
    if (campos[k] != "06000") continue;
    std::string original = campos[k - 1];
    for (size_t i = k; i < campos.size(); ++i) original += "|" + campos[i];
    return original;
  }
  return texto;
}

bool cupom_emitido(sat::TPdvSAT& sat) {
  return sat.Resposta().codigoDeRetorno() == 6000 && !sat.CFe().infCFe.ID.empty();
}

}  // namespace

bool NadaEmitido(const sat::TPdvSATResposta& resposta, int sessao) {
  const int codigo = resposta.codigoDeRetorno();
  return resposta.numeroSessao() == sessao &&
         ((codigo >= 6001 && codigo <= 6010) || codigo == 6098);
}

EstadoEmissao TSat::RecuperarEmissao(const journal::TEmissao& emissao, journal::TDiario& diario) {
  CODMOV = emissao.Codmov;
  COD_EMPRESA = emissao.Empresa;
  if (!DataModule1) CriarDataModule();
  AbrirVenda(COD_EMPRESA);
  AjustaPdvSat();
  if (emissao.Estado == EstadoEmissao::Emitida) {
    PdvSat1->CarregarResposta(emissao.Resposta);
  } else {
    PdvSat1->Inicializar();
    PdvSat1->ConsultarNumeroSessao(emissao.Sessao);
    const sat::TPdvSATResposta& resposta = PdvSat1->Resposta();
    if (resposta.codigoDeRetorno() == 11003) {  // the device never ran the session
      diario.GuardarResposta(emissao.Id, PdvSat1->RespostaComando(), EstadoEmissao::NaoEmitida);
      return EstadoEmissao::NaoEmitida;
    }
    if (resposta.codigoDeRetorno() == 11000) PdvSat1->CarregarResposta(resposta_original(resposta));
    if (!cupom_emitido(*PdvSat1)) {
      if (!NadaEmitido(PdvSat1->Resposta(), emissao.Sessao))
        throw std::runtime_error("Sessão " + std::to_string(emissao.Sessao) +
                                 " sem resposta conclusiva do SAT: " + PdvSat1->RespostaComando());
      diario.GuardarResposta(emissao.Id, PdvSat1->RespostaComando(), EstadoEmissao::NaoEmitida);
      return EstadoEmissao::NaoEmitida;
    }
    diario.GuardarResposta(emissao.Id, PdvSat1->RespostaComando(), EstadoEmissao::Emitida,
                           PdvSat1->CFe().infCFe.ID);
  }
  if (!cupom_emitido(*PdvSat1))
    throw std::runtime_error("Resposta guardada da sessão " + std::to_string(emissao.Sessao) +
                             " sem cupom");
  const std::string chave = PdvSat1->CFe().infCFe.ID;
  // A row that records this very coupon (the process ended after its commit) is left as it is.
  if (!(IBDS_Movto->FieldByName("SAT_STATUS").AsString() == "ENVIADA" &&
        IBDS_Movto->FieldByName("SAT_CHAVE").AsString() == chave))
    RegistrarCupom(emissao.Codmov, PdvSat1->CFe());
  diario.Fechar(emissao.Id, EstadoEmissao::Registrada);
  return EstadoEmissao::Registrada;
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

}  // namespace tarvik::model
