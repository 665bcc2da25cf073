// Any bytes as a request body: TJsonBody refuses them or reads them with EBodyError
// alone. On a body it reads, every member of the object gives a Text and either an
// Integer that is exactly its value (a JSON integer of 32 bits, or a string of
// blanks, an optional sign and decimal digits) or EBodyError. Anything else (another
// exception, a crash, a leak, undefined behaviour) is a finding.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "service/body_member.h"

namespace {

// The value a string member must give, by a reading of its own; nullopt when none.
std::optional<int64_t> decimal(const std::string& text) {
  size_t at = 0;
  while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
  bool negative = at < text.size() && text[at] == '-';
  if (at < text.size() && (text[at] == '-' || text[at] == '+')) ++at;
  if (at == text.size()) return std::nullopt;
  int64_t value = 0;
  for (; at < text.size(); ++at) {
    if (!std::isdigit(static_cast<unsigned char>(text[at]))) return std::nullopt;
    value = value * 10 + (text[at] - '0');
    if (value > int64_t{1} << 32) return std::nullopt;
  }
  return negative ? -value : value;
}

// What Integer must give for `member`; nullopt when it must raise.
std::optional<int32_t> expected_integer(const nlohmann::json& member) {
  std::optional<int64_t> value;
  if (member.is_number_unsigned()) {
    if (member.get<uint64_t>() <= INT32_MAX) value = static_cast<int64_t>(member.get<uint64_t>());
  } else if (member.is_number_integer()) {
    value = member.get<int64_t>();
  } else if (member.is_string()) {
    value = decimal(member.get<std::string>());
  }
  if (!value || *value < INT32_MIN || *value > INT32_MAX) return std::nullopt;
  return static_cast<int32_t>(*value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using tarvik::service::EBodyError;
  const std::string body(reinterpret_cast<const char*>(data), size);
  std::optional<tarvik::service::TJsonBody> json;
  try {
    json.emplace(body);
  } catch (const EBodyError&) {
    return 0;
  }
  // The names to look up: the object's own members and the service's.
  const nlohmann::json object = nlohmann::json::parse(body);
  for (auto name : {"codmov", "empresa"})
    if (!object.contains(name)) json->Text(name, "");
  for (const auto& [name, member] : object.items()) {
    const std::string text = json->Text(name, "\x01");
    if (member.is_null() != (text == "\x01")) __builtin_trap();
    std::optional<int32_t> expected = member.is_null() ? -7 : expected_integer(member);
    std::optional<int32_t> got;
    try {
      got = json->Integer(name, -7);
    } catch (const EBodyError&) {
    }
    if (got != expected) __builtin_trap();
  }
  return 0;
}
