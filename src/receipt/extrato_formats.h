// Display forms of the receipt: registration numbers, postal code, access key, serial.
#pragma once

#include <string>
#include <string_view>

namespace tarvik::receipt {

// 14 digits (zeros in front) as 99.999.999/9999-99.
std::string FormatarCNPJ(std::string_view digits);
// 11 digits (zeros in front) as 999.999.999-99.
std::string FormatarCPF(std::string_view digits);
// A CNPJ when it has 14 digits, otherwise a CPF; empty for no digits.
std::string FormatarCNPJouCPF(std::string_view digits);
// Fewer than 5 digits padded in front to 5; exactly 5 padded behind to 8; otherwise
// padded in front to 8; written 99999-999.
std::string FormatarCEP(std::string_view digits);
// The digits in groups of four separated by `separator`.
std::string FormatarChave(std::string_view digits, char separator = ' ');
// Nine digits (zeros in front) grouped in threes by ".".
std::string FormatarSerieSAT(long long serie);

// At most `count` characters of UTF-8 text, cut at a character boundary.
std::string Utf8Left(std::string_view text, std::size_t count);

}  // namespace tarvik::receipt
