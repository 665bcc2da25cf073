// TValue: one value of a row or a parameter, as the database layer carries it.
#pragma once

#include <cstdint>
#include <string>

namespace tarvik::db {

struct TValue {
  enum class Kind { kNull, kText, kInteger, kFloat, kDateTime, kBytes };
  Kind kind = Kind::kNull;
  std::string text;     // kText (UTF-8) and kBytes (a binary blob)
  int64_t integer = 0;  // kInteger
  double number = 0;    // kFloat, and kDateTime as a TDateTime
};

}  // namespace tarvik::db
