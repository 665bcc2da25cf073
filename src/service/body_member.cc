#include "service/body_member.h"

#include <cctype>
#include <charconv>
#include <cmath>

namespace tarvik::service {
namespace {

bool parse_int32(const std::string& text, int32_t& value) {
  size_t start = 0;
  while (start < text.size() && std::isspace(static_cast<unsigned char>(text[start]))) ++start;
  if (start < text.size() && text[start] == '+') ++start;
  const char* end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data() + start, end, value);
  return error == std::errc() && stop == end;
}

}  // namespace

TJsonBody::TJsonBody(const std::string& body) {
  value_ = nlohmann::json::parse(body, nullptr, false);
  if (value_.is_discarded())
    throw EBodyError("Corpo da requisição não é um JSON válido");
  if (!value_.is_object())
    throw EBodyError("Corpo da requisição não é um objeto JSON");
}

const nlohmann::json* TJsonBody::Member(const std::string& name) const {
  auto found = value_.find(name);
  if (found == value_.end() || found->is_null()) return nullptr;
  return &*found;
}

int32_t TJsonBody::Integer(const std::string& name, int32_t default_value) const {
  const nlohmann::json* member = Member(name);
  if (!member) return default_value;
  int32_t value = 0;
  if (member->is_number_integer() && member->get<int64_t>() >= INT32_MIN &&
      member->get<int64_t>() <= INT32_MAX)
    return static_cast<int32_t>(member->get<int64_t>());
  if (member->is_string() && parse_int32(member->get<std::string>(), value)) return value;
  throw EBodyError("Valor inválido para \"" + name + "\": " + member->dump() +
                   " não é um número inteiro");
}

std::string TJsonBody::Text(const std::string& name, const std::string& default_value) const {
  const nlohmann::json* member = Member(name);
  if (!member) return default_value;
  return member->is_string() ? member->get<std::string>() : member->dump();
}

}  // namespace tarvik::service
