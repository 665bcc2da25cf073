// Enumerations of the SAT answers and their texts: lookups in both directions.
#pragma once

#include <cstddef>
#include <string>

#include "base/text.h"

namespace tarvik::sat {

template <typename Enum, size_t N>
std::string EnumToText(Enum value, const char* const (&texts)[N]) {
  auto index = static_cast<size_t>(value);
  return index < N ? texts[index] : std::string();
}

// The member whose text matches in any case; else the first member, ok false.
template <typename Enum, size_t N>
Enum TextToEnum(bool& ok, const std::string& text, const char* const (&texts)[N]) {
  for (size_t i = 0; i < N; ++i) {
    if (base::SameText(text, texts[i])) {
      ok = true;
      return static_cast<Enum>(i);
    }
  }
  ok = false;
  return static_cast<Enum>(0);
}

}  // namespace tarvik::sat
