// The report of a sale the SAT device (or the NFC-e authority) refused, mailed to the
// support mailbox.
#pragma once

#include <cstdint>
#include <string>

#include "model/config_email.h"

namespace tarvik::mail {
class TPdvMail;
}
namespace tarvik::sat {
class TPdvSATResposta;
}

namespace tarvik::model {

// The subject: "Erro SAT (kVeta) - Empresa: " and the trade name.
std::string AssuntoRelatorioErroVenda(const std::string& fantasia);

// The HTML body: the validation, authority and return codes of `resposta` with the
// texts of their tables, the separator, and a diagnostic made of `retorno_venda` (the
// device's raw answer to the sale command, or the error that kept it from answering),
// the sale code and the company code, escaped.
std::string CorpoRelatorioErroVenda(const sat::TPdvSATResposta& resposta,
                                    const std::string& retorno_venda, int32_t codmov,
                                    const std::string& cod_empresa);

// Sends the report through `PdvMail1` from the support account of `config`, with the
// company's trade name `fantasia` as the sender's name, STARTTLS when the
// server offers it. Nothing is sent when the account's host, user or recipient is
// blank. Never raises: the result says whether the server took the report.
bool EnviarRelatorioErroVenda(mail::TPdvMail& PdvMail1, const TConfigEmail& config,
                              const std::string& fantasia, const sat::TPdvSATResposta& resposta,
                              const std::string& retorno_venda, int32_t codmov,
                              const std::string& cod_empresa) noexcept;

// The report of an NFC-e the authority refused (at its issue, or when it was transmitted
// after being issued offline): subject "Erro NFC-e (kVeta) - Empresa: " and the trade
// name; the body names the key, the authority's answer (`motivo`, with its cStat), the
// sale and the company, escaped. Sent as EnviarRelatorioErroVenda sends.
std::string CorpoRelatorioErroNfce(const std::string& chave, const std::string& motivo,
                                   int32_t codmov, const std::string& cod_empresa);
bool EnviarRelatorioErroNfce(mail::TPdvMail& PdvMail1, const TConfigEmail& config,
                             const std::string& fantasia, const std::string& chave,
                             const std::string& motivo, int32_t codmov,
                             const std::string& cod_empresa) noexcept;

}  // namespace tarvik::model
