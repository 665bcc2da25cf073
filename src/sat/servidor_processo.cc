/*
 * Runs the worker's request loop. It reads a length header and a body, dispatches a load, an
 * unload or a command to the current driver, and writes back one reply whose kind marks an answer
 * or an error. Any exception while handling a request becomes an error reply instead of ending the
 * loop. A load request replaces the driver; an unload request ends the loop after its reply is
 * sent.
 */
#include "sat/servidor_processo.h"

#include <array>
#include <memory>
#include <stdexcept>
#include <string>

#include "sat/erro.h"
#include "sat/fabrica_driver.h"
#include "sat/protocolo_processo.h"

namespace tarvik::sat {
namespace {

// Runs the command that `pedido` names with the arguments it carries.
std::string Executar(TPdvSATClass& sat, processo::Leitor& pedido) {
  // Kinds at or above the command count are not commands; load and unload were handled before this
  // call.
  if (pedido.tipo() >= kNumeroComandos)
    throw EPdvSATErro("Operação desconhecida no processo do SAT: " + std::to_string(pedido.tipo()));
  auto comando = static_cast<Comando>(pedido.tipo());
  std::array<Argumento, kMaximoArgumentos> valores;
  return sat.Executar(comando, processo::LerArgumentos(comando, pedido, valores));
}

}  // namespace

int ServirProcessoSAT(platform::ParentChannel& canal) {
  // A default driver exists before any load, so a command or unload sent first still has an object
  // to run on.
  std::unique_ptr<TPdvSATClass> sat = std::make_unique<TPdvSATClass>();
  std::string corpo;
  for (;;) {
    char cabecalho[processo::kTamanhoCabecalho];
    if (!canal.Read(cabecalho, sizeof cabecalho)) return 0;  // the parent is gone
    uint32_t tamanho = processo::TamanhoCorpo(cabecalho);
    // A zero length cannot hold even the kind byte, and a length beyond the maximum means the
    // stream is out of step. Both end the worker with status 2 and send no reply.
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
        texto = Executar(*sat, pedido);
      }
    } catch (const std::exception& e) {
      tipo = processo::kErro;
      texto = e.what();
    }
    // The reply is a kind byte and one text, either the answer or the exception's message. A
    // failed write ends the worker with status 0, and so does an unload once its reply is sent.
    if (!canal.Write(processo::Escritor(tipo).Texto(texto).Mensagem())) return 0;
    if (fim) return 0;
  }
}

}  // namespace tarvik::sat
