/*
 * Converts between time_t and the layout's text date-times: HoraLocal always writes the fixed
 * -03:00 offset, while LerDataHora accepts any offset and returns the UTC instant.
 */
#include "tempo.h"

#include <cstdio>

namespace autorizador {

std::string HoraLocal(time_t instante) {
  // Shifts by three hours and formats as UTC, so 15:00:00 UTC prints as 12:00:00-03:00.
  time_t local = instante - 3 * 3600;
  std::tm partes{};
  gmtime_r(&local, &partes);
  char texto[32];
  std::strftime(texto, sizeof texto, "%Y-%m-%dT%H:%M:%S-03:00", &partes);
  return texto;
}

std::optional<time_t> LerDataHora(const std::string& texto) {
  std::tm partes{};
  int ano, mes, dia, hora, minuto, segundo, fuso_h, fuso_m;
  char sinal;
  int lidos = 0;
  if (texto.size() != 25 ||
      std::sscanf(texto.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c%2d:%2d%n", &ano, &mes, &dia, &hora,
                  &minuto, &segundo, &sinal, &fuso_h, &fuso_m, &lidos) != 9 ||
      lidos != 25 || (sinal != '-' && sinal != '+'))
    return std::nullopt;
  partes.tm_year = ano - 1900;
  partes.tm_mon = mes - 1;
  partes.tm_mday = dia;
  partes.tm_hour = hora;
  partes.tm_min = minuto;
  partes.tm_sec = segundo;
  time_t instante = timegm(&partes);
  // For 12:00:00-03:00 fuso is -10800, so the result is 15:00:00 UTC.
  int fuso = (fuso_h * 3600 + fuso_m * 60) * (sinal == '-' ? -1 : 1);
  return instante - fuso;
}

}  // namespace autorizador
