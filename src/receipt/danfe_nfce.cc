/*
 * Maps a payment's tPag code to the description the DANFE NFC-e prints, using a fixed table
 * searched in order and falling back to the payment's own text.
 */
#include "receipt/danfe_nfce.h"

#include <array>
#include <utility>

#include "base/text.h"

namespace tarvik::receipt {

std::string DescricaoPagamento(const TDanfePagamento& pagamento) {
  static constexpr std::array<std::pair<const char*, const char*>, 18> kFormas = {{
      {"01", "Dinheiro"},
      {"02", "Cheque"},
      {"03", "Cartão de Crédito"},
      {"04", "Cartão de Débito"},
      {"05", "Crédito Loja"},
      {"10", "Vale Alimentação"},
      {"11", "Vale Refeição"},
      {"12", "Vale Presente"},
      {"13", "Vale Combustível"},
      {"15", "Boleto Bancário"},
      {"16", "Depósito Bancário"},
      {"17", "PIX"},
      {"18", "Transferência bancária, Carteira Digital"},
      {"19", "Programa de fidelidade, Cashback, Crédito Virtual"},
      {"20", "PIX"},
      {"21", "Crédito em Loja"},
      {"22", "Pagamento Eletrônico não Informado"},
      {"90", "Sem pagamento"},
  }};
  // A linear scan in which the first exact match of the code wins, so a code with spaces around it
  // matches no entry.
  for (const auto& [codigo, descricao] : kFormas)
    if (pagamento.tPag == codigo) return descricao;
  // Codes not in the table, "99" among them, fall back to the trimmed xPag, and to "Outros" when
  // that is blank.
  const std::string xPag = base::Trim(pagamento.xPag);
  return xPag.empty() ? "Outros" : xPag;
}

}  // namespace tarvik::receipt
