// GMime is not built for Windows yet: no message is composed, so no mail is sent.
#include "base/exceptions.h"
#include "mail/mensagem.h"

namespace tarvik::mail {

std::string ComporMensagem(const TMensagem&) {
  throw base::EPdvException("Envio de e-mail indisponível no Windows nesta versão");
}

}  // namespace tarvik::mail
