/*
 * Reads a request body as one JSON object and hands out its members as 32-bit integers or text.
 * The constructor parses once and refuses bodies that are not JSON, not an object, or nested
 * deeper than kMaxDepth. The getters look members up by exact name through Member, which treats
 * absent and null alike, so both yield the caller's default. Values that cannot convert raise
 * EBodyError naming the member.
 */
#include "service/body_member.h"

#include <cctype>
#include <charconv>
#include <cmath>

namespace tarvik::service {
namespace {

// Writing a member back as text (Text, the error of Integer) recurses once per level.
constexpr int kMaxDepth = 64;

// Accepts leading whitespace and at most one sign, then requires from_chars to use every remaining
// character. Example: " +7" reads 7; "+-5" keeps the plus, which from_chars refuses; "12 " fails
// because stop ends before end.
bool parse_int32(const std::string& text, int32_t& value) {
  size_t start = 0;
  while (start < text.size() && std::isspace(static_cast<unsigned char>(text[start]))) ++start;
  // from_chars reads a "-" but not a "+": one sign at most.
  if (start + 1 < text.size() && text[start] == '+' && text[start + 1] != '-') ++start;
  const char* end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data() + start, end, value);
  return error == std::errc() && stop == end;
}

}  // namespace

TJsonBody::TJsonBody(const std::string& body) {
  bool too_deep = false;
  // The last argument, false, makes a syntax error yield a discarded value instead of throwing.
  // Once too_deep is set it stays set, so the callback drops every later value as well.
  value_ = nlohmann::json::parse(
      body,
      [&](int depth, nlohmann::json::parse_event_t, nlohmann::json&) {
        if (depth > kMaxDepth) too_deep = true;
        return !too_deep;  // nothing more is kept
      },
      false);
  // Checked before is_discarded so that a too-deep body always reports its depth, whatever the
  // parse left behind.
  if (too_deep)
    throw EBodyError("Corpo da requisição com mais de " + std::to_string(kMaxDepth) +
                     " níveis de aninhamento");
  if (value_.is_discarded())
    throw EBodyError("Corpo da requisição não é um JSON válido");
  if (!value_.is_object())
    throw EBodyError("Corpo da requisição não é um objeto JSON");
}

const nlohmann::json* TJsonBody::Member(const std::string& name) const {
  auto found = value_.find(name);
  // A null member counts as absent, so it also yields the default.
  if (found == value_.end() || found->is_null()) return nullptr;
  return &*found;
}

int32_t TJsonBody::Integer(const std::string& name, int32_t default_value) const {
  const nlohmann::json* member = Member(name);
  if (!member) return default_value;
  int32_t value = 0;
  // An unsigned number read as int64_t would wrap (2^64 - 1 reads -1).
  if (member->is_number_unsigned() && member->get<uint64_t>() <= INT32_MAX)
    return static_cast<int32_t>(member->get<uint64_t>());
  // Only signed integers reach this range check; a float such as 1.5 or a bool falls through to
  // the string case and then to the throw.
  if (member->is_number_integer() && !member->is_number_unsigned() &&
      member->get<int64_t>() >= INT32_MIN && member->get<int64_t>() <= INT32_MAX)
    return static_cast<int32_t>(member->get<int64_t>());
  // "152" reads 152; "12x" fails parse_int32 and reaches the throw.
  if (member->is_string() && parse_int32(member->get<std::string>(), value)) return value;
  throw EBodyError("Valor inválido para \"" + name + "\": " + member->dump() +
                   " não é um número inteiro");
}

std::string TJsonBody::Text(const std::string& name, const std::string& default_value) const {
  const nlohmann::json* member = Member(name);
  if (!member) return default_value;
  // Non-strings come back as compact JSON text, so 2 gives "2" and an array keeps its brackets.
  return member->is_string() ? member->get<std::string>() : member->dump();
}

}  // namespace tarvik::service
