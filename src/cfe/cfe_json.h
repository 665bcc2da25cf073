// The document model as JSON: every property, coded values as their XML codes,
// amounts as decimal texts with four places, dates as "YYYY-MM-DD" and times as
// "HH:MM:SS". Used by support tooling and to compare documents field by field.
#pragma once

#include <nlohmann/json.hpp>

#include "cfe/cfe.h"

namespace tarvik::cfe {

nlohmann::ordered_json CFeToJson(const TCFe& cfe);

}  // namespace tarvik::cfe
