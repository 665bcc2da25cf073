/*
 * Turns a SOCI error into EDatabaseError carrying the server's message.
 */
#include "db/database_error.h"

#include <soci/soci.h>

#include "base/code_page.h"

namespace tarvik::db {

EDatabaseError ErroDoBanco(const soci::soci_error& error) {
  return EDatabaseError(base::DecodeUtf8OrAnsi(error.get_error_message()));
}

}  // namespace tarvik::db
