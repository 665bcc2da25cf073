#include "sat/servidor_processo.h"

#include <memory>
#include <stdexcept>
#include <string>

#include "sat/driver_dinamico.h"
#include "sat/erro.h"
#include "sat/fabrica_driver.h"
#include "sat/protocolo_processo.h"

namespace tarvik::sat {
namespace {

using D = TPdvSATDinamico;

// Runs one export with the arguments of `p`, in the export's order.
std::string Executar(TPdvSATClass& sat, int e, processo::Leitor& p) {
  const int s = p.Inteiro();
  if (e == D::kConsultarSAT) return sat.ConsultarSAT(s);
  if (e == D::kAtivarSAT) {
    int sub = p.Inteiro();
    std::string cod = p.Texto(), cnpj = p.Texto();
    return sat.AtivarSAT(s, sub, cod, cnpj, p.Inteiro());
  }
  if (e == D::kTrocarCodigoDeAtivacao) {
    std::string cod = p.Texto();
    int opcao = p.Inteiro();
    return sat.TrocarCodigoDeAtivacao(s, cod, opcao, p.Texto());
  }
  const std::string cod = p.Texto();
  switch (e) {
    case D::kAssociarAssinatura: {
      std::string cnpj = p.Texto();
      return sat.AssociarAssinatura(s, cod, cnpj, p.Texto());
    }
    case D::kCancelarUltimaVenda: {
      std::string chave = p.Texto();
      return sat.CancelarUltimaVenda(s, cod, chave, p.Texto());
    }
    case D::kAtualizarSoftwareSAT: return sat.AtualizarSoftwareSAT(s, cod);
    case D::kBloquearSAT: return sat.BloquearSAT(s, cod);
    case D::kDesbloquearSAT: return sat.DesbloquearSAT(s, cod);
    case D::kConsultarStatusOperacional: return sat.ConsultarStatusOperacional(s, cod);
    case D::kConsultarUltimaSessaoFiscal: return sat.ConsultarUltimaSessaoFiscal(s, cod);
    case D::kExtrairLogs: return sat.ExtrairLogs(s, cod);
    case D::kComunicarCertificadoICPBRASIL: return sat.ComunicarCertificadoICPBRASIL(s, cod, p.Texto());
    case D::kConfigurarInterfaceDeRede: return sat.ConfigurarInterfaceDeRede(s, cod, p.Texto());
    case D::kEnviarDadosVenda: return sat.EnviarDadosVenda(s, cod, p.Texto());
    case D::kTesteFimAFim: return sat.TesteFimAFim(s, cod, p.Texto());
    case D::kConsultarNumeroSessao: return sat.ConsultarNumeroSessao(s, cod, p.Inteiro());
    default: throw EPdvSATErro("Operação desconhecida no processo do SAT: " + std::to_string(e));
  }
}

}  // namespace

int ServirProcessoSAT(platform::ParentChannel& canal) {
  std::unique_ptr<TPdvSATClass> sat = std::make_unique<TPdvSATClass>();
  std::string corpo;
  for (;;) {
    char cabecalho[processo::kTamanhoCabecalho];
    if (!canal.Read(cabecalho, sizeof cabecalho)) return 0;  // the parent is gone
    uint32_t tamanho = processo::TamanhoCorpo(cabecalho);
    if (tamanho == 0 || tamanho > processo::kTamanhoMaximo) return 2;
    corpo.resize(tamanho);
    if (!canal.Read(corpo.data(), corpo.size())) return 0;

    uint8_t tipo = processo::kResposta;
    std::string texto;
    bool fim = false;
    try {
      processo::Leitor pedido(corpo);
      if (pedido.tipo() == processo::kCarregar) {
        auto modelo = static_cast<TPdvSATModelo>(pedido.Inteiro());
        sat = CriarDriverSAT(modelo);
        sat->LoadDLLFunctions(pedido.Texto());
      } else if (pedido.tipo() == processo::kDescarregar) {
        sat->UnLoadDLLFunctions();
        fim = true;
      } else {
        texto = Executar(*sat, pedido.tipo(), pedido);
      }
    } catch (const std::exception& e) {
      tipo = processo::kErro;
      texto = e.what();
    }
    if (!canal.Write(processo::Escritor(tipo).Texto(texto).Mensagem())) return 0;
    if (fim) return 0;
  }
}

}  // namespace tarvik::sat
