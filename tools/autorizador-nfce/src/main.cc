// autorizador-nfce --ini ARQUIVO: the NFC-e tax-authority stand-in. It serves until
// SIGTERM or SIGINT; while [Falhas] ForaDoAr=recusar it closes its port (connections are
// refused) and opens it again when the switch is cleared.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <exception>

#include "autoridade.h"
#include "servidor.h"

int main(int argc, char** argv) {
  using namespace autorizador;
  if (argc != 3 || std::strcmp(argv[1], "--ini") != 0) {
    std::fprintf(stderr, "uso: autorizador-nfce --ini ARQUIVO\n");
    return 2;
  }
  sigset_t sinais;
  sigemptyset(&sinais);
  sigaddset(&sinais, SIGTERM);
  sigaddset(&sinais, SIGINT);
  pthread_sigmask(SIG_BLOCK, &sinais, nullptr);  // before any thread starts
  try {
    const std::filesystem::path ini = std::filesystem::absolute(argv[2]);
    TConfiguracao inicial = LerConfiguracao(ini);
    if (inicial.PastaEstado.empty() || inicial.Esquemas.empty()) {
      std::fprintf(stderr,
                   "autorizador-nfce: [Servidor] PastaEstado e Esquemas são obrigatórios\n");
      return 1;
    }
    TEsquemas esquemas(inicial.Esquemas);
    TEstado estado(inicial.PastaEstado);
    TAutoridade autoridade(estado, esquemas);
    TServidor servidor(ini, autoridade);
    if (inicial.Falhas.ForaDoAr != "recusar" && !servidor.Iniciar(inicial)) return 1;
    std::printf("autorizador-nfce: ouvindo em 127.0.0.1:%d\n", inicial.Porta);
    std::fflush(stdout);
    const timespec espera{0, 200 * 1000 * 1000};
    while (sigtimedwait(&sinais, nullptr, &espera) < 0) {
      TConfiguracao c;
      try {
        c = LerConfiguracao(ini);
      } catch (const std::exception&) {
        continue;  // being rewritten: keep the current state
      }
      c.Porta = inicial.Porta;
      c.Certificado = inicial.Certificado;
      c.Chave = inicial.Chave;
      c.AC = inicial.AC;
      bool fora = c.Falhas.ForaDoAr == "recusar";
      if (fora && servidor.Ativo()) servidor.Parar();
      if (!fora && !servidor.Ativo()) servidor.Iniciar(c);  // port taken: tried again next turn
    }
    servidor.Parar();
    return 0;
  } catch (const std::exception& erro) {
    std::fprintf(stderr, "autorizador-nfce: %s\n", erro.what());
    return 1;
  }
}
