// The check of an e-mail address that goes into a header and an RCPT TO command.
#pragma once

#include <string_view>

namespace tarvik::mail {

// True when `address` is one bare mailbox "local@domain" of printable ASCII: no blank,
// control character (CR, LF), comma, semicolon, angle bracket, quote, parenthesis,
// backslash or second "@", so it can neither add a header nor a recipient.
bool EnderecoEmailValido(std::string_view address);

}  // namespace tarvik::mail
