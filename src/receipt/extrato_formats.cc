/*
 * Turns raw registration numbers, postal codes, access keys and SAT serials into their printed
 * forms, and cuts UTF-8 text to a character count. Mask and Fit do the shared work. Fit trims or
 * zero-pads a digit string to a fixed width, and Mask then lays those digits into a pattern in
 * which each '9' takes the next digit. Every public formatter first keeps only the digits of its
 * input.
 */
#include "receipt/extrato_formats.h"

#include "base/text.h"

namespace tarvik::receipt {
namespace {

// Digits laid into `mask`, whose "9"s take the digits in order.
std::string Mask(std::string_view digits, std::string_view mask) {
  std::string result;
  std::size_t next = 0;
  // Characters other than '9' are copied as they stand. The digits are consumed left to right, one
  // for each '9'.
  for (char c : mask) result += c == '9' ? digits[next++] : c;
  return result;
}

// The last `width` digits, zeros added in front when there are fewer.
std::string Fit(std::string_view digits, std::size_t width) {
  // Dropping the prefix keeps the rightmost digits. For example, 15 digits fitted to 14 lose their
  // first digit.
  if (digits.size() > width) digits.remove_prefix(digits.size() - width);
  return base::PadLeft(digits, width, '0');
}

}  // namespace

std::string FormatarCNPJ(std::string_view digits) {
  return Mask(Fit(base::Somente_Numeros(digits), 14), "99.999.999/9999-99");
}

std::string FormatarCPF(std::string_view digits) {
  return Mask(Fit(base::Somente_Numeros(digits), 11), "999.999.999-99");
}

std::string FormatarCNPJouCPF(std::string_view digits) {
  const std::string numbers = base::Somente_Numeros(digits);
  if (numbers.empty()) return "";
  // Any digit count other than 14 is treated as a CPF, so Fit keeps its last 11 digits or pads it
  // to 11.
  return numbers.size() == 14 ? FormatarCNPJ(numbers) : FormatarCPF(numbers);
}

std::string FormatarCEP(std::string_view digits) {
  std::string numbers = base::Somente_Numeros(digits);
  // Fewer than five digits, such as "123", become "00123". The next branch then pads them behind
  // to "00123000", written "00123-000".
  if (numbers.size() < 5)
    numbers = base::PadLeft(numbers, 5, '0');
  if (numbers.size() == 5)
    numbers = base::PadRight(numbers, 8, '0');
  else
    numbers = Fit(numbers, 8);
  return Mask(numbers, "99999-999");
}

std::string FormatarChave(std::string_view digits, char separator) {
  std::string result;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A separator goes before every index that is a multiple of four except 0. The 44 digits of an
    // access key therefore give 11 groups.
    if (i > 0 && i % 4 == 0) result += separator;
    result += digits[i];
  }
  return result;
}

std::string FormatarSerieSAT(long long serie) {
  // The sign is dropped before fitting, so -1445364 and 1445364 both print as "001.445.364".
  return Mask(Fit(std::to_string(serie < 0 ? -serie : serie), 9), "999.999.999");
}

std::string Utf8Left(std::string_view text, std::size_t count) {
  std::size_t end = 0;
  for (std::size_t characters = 0; end < text.size() && characters < count; ++characters) {
    // Each pass steps over one lead byte and then over any continuation bytes (10xxxxxx). In
    // "AÇÚCAR" with a count of 3, this stops after byte 5.
    ++end;
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
  }
  return std::string(text.substr(0, end));
}

}  // namespace tarvik::receipt
