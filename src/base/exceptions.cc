/*
 * Recovers a stored exception's message by rethrowing it and catching it by kind.
 */
#include "base/exceptions.h"

namespace tarvik::base {

std::string Mensagem(const std::exception_ptr& erro) {
  try {
    std::rethrow_exception(erro);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "erro desconhecido";
  }
}

}  // namespace tarvik::base
