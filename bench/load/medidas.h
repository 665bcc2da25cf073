// What the load and soak runs read off the running service and the shop's records.
#pragma once

#include <sys/types.h>

#include <string>

#include "testutil/instalacao.h"

namespace tarvik::carga {

// The service process as the kernel sees it.
struct Processo {
  long RssKb = 0;
  int Threads = 0;
  int Descritores = 0;
};
Processo Medir(pid_t pid);

// The issue rule over the sales `primeiro` .. `ultimo`: each recorded sale holds its
// own coupon, the device issued exactly the coupons recorded, and nothing is pending.
struct Registro {
  int Registradas = 0;  // rows ENVIADA
  int ChavesDistintas = 0;
  int CuponsDoSat = 0;  // coupons the device issued since the run began
  int Pendentes = 0;    // journal entries not closed
  bool Valido() const {
    return ChavesDistintas == Registradas && CuponsDoSat == Registradas && Pendentes == 0;
  }
};
Registro Conferir(const testutil::Instalacao& instalacao, int primeiro, int ultimo,
                  int cupons_antes);

// Kilobytes as megabytes with one decimal, for the report.
std::string Mb(long kb);

}  // namespace tarvik::carga
