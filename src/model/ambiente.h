// What the issue workflow takes from the world, in one place (an Env in small): the
// clock, the ERP store's sessions and the device. The service gives the real ones; a
// test stands in for any of them.
#pragma once

#include <functional>
#include <memory>

#include "base/date_time.h"

namespace tarvik::db {
class TPoolSessoes;
}
namespace tarvik::ibpt {
class TTabelasIBPT;
}
namespace tarvik::sat {
class TPdvSAT;
}

namespace tarvik::model {

class TAutoridade;

struct TAmbiente {
  // The time a recorded coupon's row takes (NF_DATA, NF_HORA).
  std::function<base::TDateTime()> Agora = [] { return base::Now(); };
  // Lends the ERP database's sessions; none: each request connects anew.
  db::TPoolSessoes* Sessoes = nullptr;
  // Keeps the IBPT table between requests; none: each coupon reads it anew.
  ibpt::TTabelasIBPT* TabelasIBPT = nullptr;
  // The authority the sale's document goes to, over the request's SAT component; empty:
  // the SAT device itself.
  std::function<std::unique_ptr<TAutoridade>(sat::TPdvSAT&)> Autoridade;
};

}  // namespace tarvik::model
