// Aparar: base::TrimView inlined for the usual field text, which has nothing to trim.
// The writer and the scanner trim every field they handle.
#pragma once

#include <string_view>

#include "base/text.h"

namespace tarvik::cfe {

inline std::string_view Aparar(std::string_view text) {
  if (text.empty() || (static_cast<unsigned char>(text.front()) > ' ' &&
                       static_cast<unsigned char>(text.back()) > ' '))
    return text;
  return base::TrimView(text);
}

}  // namespace tarvik::cfe
