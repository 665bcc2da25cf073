// TSat's NFC-e road: the issue of a recorded sale as an NFC-e (model 65) through the
// authority's web service, offline when it does not answer; the recovery of its journal
// entries and the transmission of the notes issued offline.
#include <chrono>
#include <stdexcept>

#include "base/date_time.h"
#include "base/file_util.h"
#include "base/text.h"
#include "db/data_set.h"
#include "journal/diario.h"
#include "model/data_module.h"
#include "model/gerar_nfce.h"
#include "model/relatorio_erro_venda.h"
#include "model/resposta_nfce.h"
#include "model/sat.h"
#include "nfe/chave.h"
#include "nfe/cliente_autoridade.h"
#include "nfe/evento_cancelamento.h"
#include "nfe/nfe_reader.h"
#include "sat/pdv_sat.h"

namespace tarvik::model {
namespace {

using journal::EstadoEmissao;
using journal::TransmissaoNfce;

// xJust of an offline note: 15 to 256 characters, whole UTF-8 sequences.
std::string justificativa(const std::string& motivo) {
  std::string texto = base::Trim("Sem resposta da SEFAZ: " + base::ReplaceAll(motivo, "\n", " "));
  size_t fim = std::min<size_t>(texto.size(), 250);
  while (fim > 0 && fim < texto.size() && (static_cast<unsigned char>(texto[fim]) & 0xC0) == 0x80)
    --fim;
  return texto.substr(0, fim);
}

int serie_da_chave(const std::string& chave) { return std::stoi(chave.substr(22, 3)); }
int numero_da_chave(const std::string& chave) { return std::stoi(chave.substr(25, 9)); }

// A 217 may come while the authority still works on a request that reached it: it counts
// only once the time limit of that request has long passed.
bool antiga(const journal::TEmissao& emissao, const TConfigNfce& config) {
  const double segundos = 2.0 * (config.TempoLimite > 0 ? config.TempoLimite : 15);
  // The journal writes local times as "yyyy-mm-dd hh:nn:ss": they compare as text.
  return emissao.Criada <
         base::FormatDateTime("yyyy-mm-dd hh:nn:ss", base::Now() - segundos / 86400.0);
}

}  // namespace

bool TSat::EhNfce() const { return base::Trim(config_.Sat.Modelo) == "65"; }

TConfigNfce TSat::ConfigNfce() const {
  TConfigNfce config = config_.Nfce;
  AncorarCaminhos(config, folder_);
  return config;
}

TSat::TNotaNfce TSat::NovaNfce(const nfe::TCertificadoA1& certificado, const TConfigNfce& config,
                               const std::string* contingencia) {
  TNumeroNfce numero;
  numero.nNF = Diario->ProximoNumeroNfce(config.Serie, config.NumeroInicial);
  try {
    numero.cNF = nfe::SortearCNF(numero.nNF);
    numero.dhEmi = {ambiente_.Agora(), base::UtcOffsetMinutesNow()};
    nfe::TNFe nota = MontarNfce(*this, numero);
    if (contingencia) {
      nota.ide.tpEmis = 9;
      nota.ide.dhCont = numero.dhEmi;
      nota.ide.xJust = justificativa(*contingencia);
    }
    TNotaNfce feita;
    feita.Numero = numero.nNF;
    feita.Xml = AssinarNfce(nota, config, certificado);
    feita.Chave = nfe::PreencherChave(nota);
    return feita;
  } catch (...) {
    // Nothing left this process under the number.
    Diario->DevolverNumeroNfce(config.Serie, numero.nNF);
    throw;
  }
}

void TSat::EnviarNfce() {
  if (!Diario)
    throw journal::EDiario("A NFC-e é numerada pelo diário de emissões; sem ele nada é emitido.");
  const TConfigNfce config = ConfigNfce();
  nfe::TClienteAutoridade cliente(config);
  const auto inicio = std::chrono::steady_clock::now();
  const TNotaNfce nota = NovaNfce(cliente.Certificado(), config, nullptr);
  int64_t entrada = Diario->AbrirNfce(pedido_.Codmov, pedido_.Empresa,
                                      {nota.Numero, nota.Chave, nota.Xml, false});

  TRespostaNfce r = LerAutorizacaoNfce(cliente.Autorizar(nota.Xml), nota.Chave);
  if (r.Veredito == TVereditoNfce::Incerta) {
    // The answer was lost: the key is asked for within what is left of the limit.
    const auto restante = std::chrono::seconds(config.TempoLimite) -
                          std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::steady_clock::now() - inicio);
    if (restante >= std::chrono::seconds(1)) {
      cliente.LimitarTempo(std::chrono::duration_cast<std::chrono::milliseconds>(restante));
      const TRespostaNfce consulta =
          LerConsultaNfce(cliente.Consultar(nota.Chave), nota.Chave, nota.Xml);
      // Only a note it holds settles it now: an unknown key may still be on its way in,
      // and is left to the recovery (RecuperarNfce) once the limit has long passed.
      if (consulta.Veredito == TVereditoNfce::Autorizada ||
          consulta.Veredito == TVereditoNfce::Denegada)
        r = consulta;
    }
  }
  if (r.Veredito == TVereditoNfce::Duplicada) r = ResolverDuplicidade(cliente, r, nota, entrada);

  switch (r.Veredito) {
    case TVereditoNfce::Autorizada:
      // Kept before anything else: it may be the only copy of the protocol.
      Diario->GuardarResposta(entrada, r.NfeProc, EstadoEmissao::Emitida,
                              Diario->Entrada(entrada)->Chave);
      RegistrarNfce(entrada, Diario->Entrada(entrada)->Chave, r.NfeProc);
      return;
    case TVereditoNfce::Incerta:
      // The note may be authorized: its entry stays open until the authority is asked
      // for its key; the sale is served offline under another number.
      NoDiario([&](journal::TDiario& d) {
        d.Anotar(entrada, "Sem resposta da SEFAZ (" + r.Texto() +
                              "); a consulta pela chave decide. Venda emitida em contingência.");
      });
      EmitirContingencia(cliente.Certificado(), config, r.Texto());
      return;
    case TVereditoNfce::ForaDoAr:
      Diario->GuardarResposta(entrada, r.Texto(), EstadoEmissao::NaoEmitida);
      if (r.NumeroLivre) Diario->DevolverNumeroNfce(config.Serie, nota.Numero);
      EmitirContingencia(cliente.Certificado(), config, r.Texto());
      return;
    case TVereditoNfce::Desconhecida:  // not from an authorization
    case TVereditoNfce::Duplicada:
      throw std::runtime_error("A NFC-e " + nota.Chave + " já foi recebida pela SEFAZ (" +
                               r.Texto() +
                               ") e a consulta não respondeu; ela fica no diário "
                               "até ser registrada. Nada mais foi enviado.");
    case TVereditoNfce::Denegada:
    case TVereditoNfce::Rejeitada:
      NoDiario([&](journal::TDiario& d) {
        d.GuardarResposta(entrada, r.Texto(), EstadoEmissao::NaoEmitida);
        if (r.NumeroLivre) d.DevolverNumeroNfce(config.Serie, nota.Numero);
      });
      entrega_.RelatorioRecusa = true;
      entrega_.RetornoVenda = r.Texto();
      entrega_.Chave = nota.Chave;
      return;
  }
}

TRespostaNfce TSat::ResolverDuplicidade(nfe::TClienteAutoridade& cliente,
                                        const TRespostaNfce& resposta, const TNotaNfce& nota,
                                        int64_t& entrada) {
  std::string documento = nota.Xml;
  int64_t dona = entrada;
  if (resposta.ChaveConsultar != nota.Chave) {
    // The number is another key's: only an earlier note of this very sale is taken.
    const std::optional<journal::TEmissao> anterior =
        Diario->NfceDaChave(pedido_.Codmov, resposta.ChaveConsultar);
    if (!anterior) {
      TRespostaNfce recusa = resposta;
      recusa.Veredito = TVereditoNfce::Rejeitada;
      recusa.NumeroLivre = false;
      return recusa;
    }
    documento = anterior->Documento;
    dona = anterior->Id;
  }
  TRespostaNfce consulta = LerConsultaNfce(cliente.Consultar(resposta.ChaveConsultar),
                                           resposta.ChaveConsultar, documento);
  if (consulta.Veredito != TVereditoNfce::Autorizada) {
    TRespostaNfce pendente = resposta;
    if (dona != entrada) pendente.Veredito = TVereditoNfce::Rejeitada;
    return pendente;
  }
  if (dona != entrada) {
    Diario->GuardarResposta(entrada, resposta.Texto(), EstadoEmissao::NaoEmitida);
    entrada = dona;
  }
  return consulta;
}

void TSat::EmitirContingencia(const nfe::TCertificadoA1& certificado, const TConfigNfce& config,
                              const std::string& motivo) {
  const TNotaNfce nota = NovaNfce(certificado, config, &motivo);
  const int64_t entrada =
      Diario->AbrirNfce(pedido_.Codmov, pedido_.Empresa, {nota.Numero, nota.Chave, nota.Xml, true});
  RegistrarNfce(entrada, nota.Chave, nota.Xml);
}

void TSat::SalvarArquivoNfce(const std::string& nome, const std::string& texto) {
  const std::filesystem::path pasta = PdvSat1->ConfigArquivos().PastaCFeVenda();
  std::filesystem::create_directories(pasta);
  base::WriteFileAtomic(pasta / nome, texto);
}

void TSat::RegistrarNfce(int64_t entrada, const std::string& chave, const std::string& texto) {
  SalvarArquivoNfce(chave + "-nfce.xml", texto);
  RegistrarDocumento(std::to_string(serie_da_chave(chave)), numero_da_chave(chave), chave);
  ReabrirMovto();
  entrega_ = EntregaDoCupom(entrada);
  NoDiario([&](journal::TDiario& d) { d.Registrar(entrada, entrega_.Email, entrega_.Impressao); });
}

EstadoEmissao TSat::RecuperarNfce(const journal::TEmissao& emissao, journal::TDiario& diario) {
  AbrirVendaDaEmissao(emissao);
  if (emissao.Tipo == journal::TipoEmissao::Cancelamento) throw std::runtime_error("PENDING");
  std::string texto = emissao.Resposta;  // the nfeProc kept
  if (emissao.Estado == EstadoEmissao::Emitida && texto.empty()) texto = emissao.Documento;
  if (emissao.Estado == EstadoEmissao::Aberta) {
    const TConfigNfce config = ConfigNfce();
    nfe::TClienteAutoridade cliente(config);
    const TRespostaNfce r =
        LerConsultaNfce(cliente.Consultar(emissao.Chave), emissao.Chave, emissao.Documento);
    switch (r.Veredito) {
      case TVereditoNfce::Autorizada:
        diario.GuardarResposta(emissao.Id, r.NfeProc, EstadoEmissao::Emitida, emissao.Chave);
        texto = r.NfeProc;
        break;
      case TVereditoNfce::Desconhecida:
        if (!antiga(emissao, config))
          throw std::runtime_error("NFC-e " + emissao.Chave + " ainda não consta na SEFAZ");
        diario.GuardarResposta(emissao.Id, r.Texto(), EstadoEmissao::NaoEmitida);
        diario.DevolverNumeroNfce(serie_da_chave(emissao.Chave), numero_da_chave(emissao.Chave));
        return EstadoEmissao::NaoEmitida;
      case TVereditoNfce::Denegada:
        diario.GuardarResposta(emissao.Id, r.Texto(), EstadoEmissao::NaoEmitida);
        return EstadoEmissao::NaoEmitida;
      default:
        throw std::runtime_error("NFC-e " + emissao.Chave +
                                 " sem resposta conclusiva da SEFAZ: " + r.Texto());
    }
  }
  const std::string status = IBDS_Movto->FieldByName("SAT_STATUS").AsString();
  const std::string registrada = base::Trim(IBDS_Movto->FieldByName("SAT_CHAVE").AsString());
  if ((status == "ENVIADA" || status == "CANCELADA") && !registrada.empty() &&
      registrada != emissao.Chave) {
    // The sale was served by another note (issued offline while this one's answer was
    // lost): this one is a duplicate, cancelled.
    diario.Fechar(emissao.Id, EstadoEmissao::Encerrada,
                  CancelarDuplicata(emissao.Chave, texto, registrada));
    return EstadoEmissao::Encerrada;
  }
  if (registrada == emissao.Chave) {
    // The row records it already (the process ended after its commit).
    SalvarArquivoNfce(emissao.Chave + "-nfce.xml", texto);
    const TEntrega entrega = EntregaDoCupom(emissao.Id);
    diario.Registrar(emissao.Id, entrega.Email, entrega.Impressao);
  } else {
    Diario = &diario;
    RegistrarNfce(emissao.Id, emissao.Chave, texto);
  }
  return EstadoEmissao::Registrada;
}

std::string TSat::CancelarDuplicata(const std::string& chave, const std::string& nfe_proc,
                                    const std::string& registrada) {
  nfe::TClienteAutoridade cliente(ConfigNfce());
  const nfe::TEventoCancelamento evento =
      EventoDeCancelamento(nfe::LerNFe(nfe_proc),
                           "Venda atendida pela NFC-e " + registrada + " emitida em contingencia");
  const nfe::TResultado<nfe::TCancelamentoNFe> r = cliente.Cancelar(evento);
  const std::string duplicidade =
      "NFC-e autorizada em duplicidade com a " + registrada + " registrada na venda";
  if (r.Ok() && r.retorno.ret.Registrado()) {
    SalvarArquivoNfce(chave + "-cancelamento-nfce.xml", r.retorno.procEventoNFe);
    return duplicidade + "; cancelada (protocolo " + r.retorno.ret.retEvento->nProt + ").";
  }
  // No answer: tried again by the next round. A refusal (out of time): support's.
  if (!r.Ok())
    throw std::runtime_error(duplicidade + "; o cancelamento ficou sem resposta: " + r.erro);
  return duplicidade + "; a SEFAZ recusou o cancelamento (" + r.retorno.ret.Motivo() +
         "): cancelar pelo suporte.";
}

void TSat::EncerrarNfce(const journal::TEmissao& emissao, journal::TDiario& diario,
                        const std::string& motivo) {
  if (emissao.Estado == EstadoEmissao::Emitida)
    throw std::runtime_error("A NFC-e " + emissao.Chave +
                             " foi emitida; ela é registrada pela recuperação, não encerrada.");
  nfe::TClienteAutoridade cliente(ConfigNfce());
  const TRespostaNfce r =
      LerConsultaNfce(cliente.Consultar(emissao.Chave), emissao.Chave, emissao.Documento);
  if (r.Veredito == TVereditoNfce::Autorizada)
    throw std::runtime_error("A SEFAZ autorizou a NFC-e " + emissao.Chave +
                             "; ela é registrada pela recuperação, não encerrada.");
  if (r.Veredito != TVereditoNfce::Desconhecida && r.Veredito != TVereditoNfce::Denegada)
    throw std::runtime_error("A SEFAZ não respondeu de forma conclusiva sobre a NFC-e " +
                             emissao.Chave + ": " + r.Texto());
  diario.Fechar(emissao.Id, EstadoEmissao::NaoEmitida,
                "Encerrada pelo suporte: " + motivo + " (SEFAZ: " + r.Texto() + ")");
  if (r.NumeroLivre)
    diario.DevolverNumeroNfce(serie_da_chave(emissao.Chave), numero_da_chave(emissao.Chave));
}

void TSat::TransmitirNfce(const journal::TEmissao& emissao, journal::TDiario& diario) {
  AbrirVendaDaEmissao(emissao);
  const TConfigNfce config = ConfigNfce();
  nfe::TClienteAutoridade cliente(config);
  TRespostaNfce r = LerAutorizacaoNfce(cliente.Autorizar(emissao.Documento), emissao.Chave);
  // Sent before (its answer lost), or answered as a duplicate: the key says.
  if (r.Veredito == TVereditoNfce::Incerta ||
      (r.Veredito == TVereditoNfce::Duplicada && r.ChaveConsultar == emissao.Chave)) {
    const TRespostaNfce consulta =
        LerConsultaNfce(cliente.Consultar(emissao.Chave), emissao.Chave, emissao.Documento);
    if (consulta.Veredito == TVereditoNfce::Autorizada) r = consulta;
  }
  switch (r.Veredito) {
    case TVereditoNfce::Autorizada:
      // The file first: once the journal says authorized, the kept document is the
      // authorized one. A failed write is tried again next round (a duplicate, then the key).
      SalvarArquivoNfce(emissao.Chave + "-nfce.xml", r.NfeProc);
      diario.DefinirTransmissao(emissao.Id, TransmissaoNfce::Autorizada, r.NfeProc, "");
      return;
    case TVereditoNfce::Denegada:
    case TVereditoNfce::Rejeitada:
    case TVereditoNfce::Duplicada: {
      const std::string motivo = "NFC-e emitida em contingência rejeitada: " + r.Texto();
      diario.DefinirTransmissao(emissao.Id, TransmissaoNfce::Rejeitada, "", motivo);
      EnviarRelatorioErroNfce(DataModule1->PdvMail1, config_.Email,
                              IBQ_Empresa->FieldByName("FANTASIA").AsString(), emissao.Chave,
                              motivo, emissao.Codmov, emissao.Empresa);
      return;
    }
    default:
      throw std::runtime_error("NFC-e " + emissao.Chave + " não transmitida: " + r.Texto());
  }
}

}  // namespace tarvik::model
