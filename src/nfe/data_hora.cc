/*
 * Writes and reads the layout's date-time with UTC offset, converting between text and TDataHora's
 * day-based value plus its offset in minutes.
 */
#include "nfe/data_hora.h"

#include <cstdlib>

#include "base/exceptions.h"
#include "base/text.h"

namespace tarvik::nfe {
namespace {

void dois(std::string& s, int v) {
  // Only the last two digits of `v` are written; the year goes in two halves, 2026 as "20" then
  // "26".
  s.push_back(static_cast<char>('0' + v / 10 % 10));
  s.push_back(static_cast<char>('0' + v % 10));
}

// Digits at [at, at+n) as a number, or -1.
int numero(std::string_view t, size_t at, size_t n) {
  // A range past the end yields -1, so short text fails the format check instead of being read out
  // of bounds.
  if (at + n > t.size()) return -1;
  int v = 0;
  for (size_t i = at; i < at + n; ++i) {
    if (t[i] < '0' || t[i] > '9') return -1;
    v = v * 10 + (t[i] - '0');
  }
  return v;
}

[[noreturn]] void invalida(std::string_view texto) {
  throw base::EConvertError("\"" + std::string(texto) + "\" não é uma data-hora válida");
}

}  // namespace

void EscreverDataHora(std::string& s, const TDataHora& valor) {
  base::DateParts d = base::DecodeDate(valor.valor);
  base::TimeParts t = base::DecodeTime(valor.valor);
  dois(s, d.year / 100);
  dois(s, d.year % 100);
  s.push_back('-');
  dois(s, d.month);
  s.push_back('-');
  dois(s, d.day);
  s.push_back('T');
  dois(s, t.hour);
  s.push_back(':');
  dois(s, t.minute);
  s.push_back(':');
  dois(s, t.second);
  int fuso = valor.fusoMinutos;
  // The sign comes from fusoMinutos: -180 writes "-03:00", and 0 writes "+00:00".
  s.push_back(fuso < 0 ? '-' : '+');
  fuso = std::abs(fuso);
  dois(s, fuso / 60);
  s.push_back(':');
  dois(s, fuso % 60);
}

std::string FormatarDataHora(const TDataHora& valor) {
  std::string s;
  s.reserve(25);
  EscreverDataHora(s, valor);
  return s;
}

TDataHora LerDataHora(std::string_view texto) {
  std::string_view t = base::TrimView(texto);
  TDataHora r;
  // Empty or blank text returns the default value without raising.
  if (t.empty()) return r;
  // Read before the length check is safe because numero yields -1 past the end; the date-time
  // separator may be 'T' or a space.
  int ano = numero(t, 0, 4), mes = numero(t, 5, 2), dia = numero(t, 8, 2);
  int hora = numero(t, 11, 2), min = numero(t, 14, 2), seg = numero(t, 17, 2);
  if (t.size() < 19 || t[4] != '-' || t[7] != '-' || (t[10] != 'T' && t[10] != ' ') ||
      t[13] != ':' || t[16] != ':' || ano < 0 || mes < 0 || dia < 0 || hora < 0 || min < 0 ||
      seg < 0)
    invalida(texto);
  base::TDateTime data, hora_dia;
  // Rejects impossible values such as 2026-02-30 or hour 24 that pass the digit checks.
  if (!base::TryEncodeDate(ano, mes, dia, data) ||
      !base::TryEncodeTime(hora, min, seg, 0, hora_dia))
    invalida(texto);
  r.valor = base::EncodeDateTime({ano, mes, dia}, {hora, min, seg, 0});  // days before 1899 too
  std::string_view resto = t.substr(19);
  // ".123-03:00" leaves "-03:00" for the offset check.
  if (!resto.empty() && resto[0] == '.') {  // fractions of a second are passed over
    size_t fim = 1;
    while (fim < resto.size() && resto[fim] >= '0' && resto[fim] <= '9') ++fim;
    resto.remove_prefix(fim);
  }
  if (resto == "Z") {
    r.fusoMinutos = 0;
  } else if (!resto.empty()) {
    int h = numero(resto, 1, 2), m = numero(resto, 4, 2);
    // The offset must be exactly sign, two digits, colon, two digits; any other trailing text
    // raises.
    if (resto.size() != 6 || (resto[0] != '-' && resto[0] != '+') || resto[3] != ':' || h < 0 ||
        m < 0)
      invalida(texto);
    r.fusoMinutos = (resto[0] == '-' ? -1 : 1) * (h * 60 + m);
  }
  return r;
}

}  // namespace tarvik::nfe
