// The SAT device for a support command: the installation's lock, waited for with a
// message while the service issues a coupon (or another tool uses the device).
#pragma once

#include <mutex>

#include "model/trava_sat.h"

namespace tarvik::tool {

std::unique_lock<model::TTravaSAT> TomarDispositivo(model::TTravaSAT& trava);

}  // namespace tarvik::tool
