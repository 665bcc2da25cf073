#include "receipt/escpos_destino.h"

#include <optional>

#include "base/exceptions.h"
#include "base/number_parse.h"
#include "base/text.h"

namespace tarvik::receipt {
namespace {

constexpr std::string_view kPrefixo = "escpos:";
constexpr std::string_view kTcp = "tcp://";

// The untrimmed original is quoted so the message shows exactly what was configured.
[[noreturn]] void Invalido(std::string_view destino, const std::string& motivo) {
  throw base::EPdvException("Destino ESC/POS inválido: \"" + std::string(destino) + "\" (" +
                            motivo + ")");
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && base::SameText(text.substr(0, prefix.size()), prefix);
}

// A whole number within [low, high], or nullopt.
std::optional<int> Numero(std::string_view text, int low, int high) {
  // The digit check comes first, so fractions such as "203.5" and non-digit text such as "91a" are
  // refused before they reach ParseInt.
  if (!base::IsAllDigits(text)) return std::nullopt;
  const std::optional<int> value = base::ParseInt(text);
  if (!value || *value < low || *value > high) return std::nullopt;
  return value;
}

void LerEndereco(std::string_view original, std::string_view endereco, TDestinoEscPos& result) {
  std::string_view host, porta;
  // For "[::1]:9101", close is 4, the byte after it must be ':', host is "::1" and porta is
  // "9101". An unclosed '[' or a missing ':' after ']' is refused.
  if (endereco.starts_with('[')) {
    const std::size_t close = endereco.find(']');
    if (close == std::string_view::npos || endereco.substr(close + 1, 1) != ":")
      Invalido(original, "esperado host:porta");
    host = endereco.substr(1, close - 1);
    porta = endereco.substr(close + 2);
  } else {
    // The last colon divides host from port. Any colon left in the host means an unbracketed IPv6
    // address, as in "::1:9100", which is refused.
    const std::size_t colon = endereco.rfind(':');
    if (colon == std::string_view::npos) Invalido(original, "esperado host:porta");
    host = endereco.substr(0, colon);
    porta = endereco.substr(colon + 1);
    if (host.find(':') != std::string_view::npos)
      Invalido(original, "endereço IPv6 vai entre colchetes");
  }
  if (host.empty()) Invalido(original, "host vazio");
  // Port 0 and anything above 65535 are refused.
  const std::optional<int> numero = Numero(porta, 1, 65535);
  if (!numero) Invalido(original, "porta inválida");
  result.Host = host;
  result.Porta = *numero;
}

void LerAjustes(std::string_view original, std::string_view ajustes, TDestinoEscPos& result) {
  while (!ajustes.empty()) {
    // Items are split at each '&'. An item without '=' gets an empty value, which Numero then
    // refuses.
    const std::size_t amp = ajustes.find('&');
    const std::string_view item = ajustes.substr(0, amp);
    ajustes = amp == std::string_view::npos ? std::string_view() : ajustes.substr(amp + 1);
    const std::size_t equals = item.find('=');
    const std::string_view nome = item.substr(0, equals);
    const std::string_view valor =
        equals == std::string_view::npos ? std::string_view() : item.substr(equals + 1);
    std::optional<int> numero;
    // dpi must lie within 100 to 600 and tempo within 1 to 600. A value outside its range leaves
    // numero empty, which is refused below.
    if (nome == "dpi") {
      numero = Numero(valor, 100, 600);
      if (numero) result.Dpi = *numero;
    } else if (nome == "tempo") {
      numero = Numero(valor, 1, 600);
      if (numero) result.Tempo = *numero;
    } else {
      // An unknown name is refused before its value is looked at.
      Invalido(original, "ajuste desconhecido \"" + std::string(nome) + "\"");
    }
    if (!numero) Invalido(original, "valor inválido de " + std::string(nome));
  }
}

}  // namespace

std::string TDestinoEscPos::Nome() const {
  // A device file, when set, is the name even if Host were also filled.
  if (!Dispositivo.empty()) return Dispositivo;
  // A host holding ':' is put back in brackets, so an IPv6 name reads as a valid destination
  // again, e.g. "[::1]:9101".
  const bool ipv6 = Host.find(':') != std::string::npos;
  return (ipv6 ? "[" + Host + "]" : Host) + ":" + std::to_string(Porta);
}

bool EhDestinoEscPos(std::string_view impressora) {
  return StartsWithNoCase(base::TrimView(impressora), kPrefixo);
}

TDestinoEscPos LerDestinoEscPos(std::string_view destino) {
  const std::string_view original = destino;
  destino = base::TrimView(destino);
  // The prefix is optional here, so the tool's bare forms parse the same way.
  if (StartsWithNoCase(destino, kPrefixo)) destino.remove_prefix(kPrefixo.size());
  TDestinoEscPos result;
  const std::size_t question = destino.find('?');
  if (question != std::string_view::npos) {
    // Settings are read before the address, so a bad setting is reported even when the address is
    // also bad.
    LerAjustes(original, destino.substr(question + 1), result);
    destino = destino.substr(0, question);
  }
  if (destino.empty()) Invalido(original, "sem dispositivo nem endereço");
  if (StartsWithNoCase(destino, kTcp)) {
    LerEndereco(original, destino.substr(kTcp.size()), result);
  } else if (destino.find('/') != std::string_view::npos) {
    result.Dispositivo = destino;
  } else {
    LerEndereco(original, destino, result);
  }
  return result;
}

}  // namespace tarvik::receipt
