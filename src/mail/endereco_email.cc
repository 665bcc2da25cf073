#include "mail/endereco_email.h"

namespace tarvik::mail {
namespace {

// Characters allowed in a dot-atom besides letters and digits.
constexpr std::string_view kAtomExtras = "!#$%&'*+-/=?^_`{|}~.";

bool AtomChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         kAtomExtras.find(c) != std::string_view::npos;
}

bool DotAtom(std::string_view text) {
  if (text.empty() || text.front() == '.' || text.back() == '.') return false;
  char previous = 0;
  for (char c : text) {
    if (!AtomChar(c) || (c == '.' && previous == '.')) return false;
    previous = c;
  }
  return true;
}

}  // namespace

bool EnderecoEmailValido(std::string_view address) {
  // The limits of a forward path: 64 for the local part, 254 in all.
  if (address.size() > 254) return false;
  const size_t at = address.find('@');
  if (at == std::string_view::npos || address.find('@', at + 1) != std::string_view::npos)
    return false;
  const std::string_view local = address.substr(0, at);
  const std::string_view domain = address.substr(at + 1);
  return local.size() <= 64 && DotAtom(local) && DotAtom(domain);
}

}  // namespace tarvik::mail
