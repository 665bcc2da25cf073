// Base64 (RFC 4648, standard alphabet, with padding) over OpenSSL.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tarvik::base {

std::string Base64Encode(std::string_view bytes);
// Line breaks and blanks are skipped; nullopt for any other character outside the
// alphabet or a wrong length.
std::optional<std::string> Base64Decode(std::string_view text);

}  // namespace tarvik::base
