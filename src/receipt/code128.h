// Code 128 bar codes (ISO/IEC 15417) as a row of modules.
#pragma once

#include <string>
#include <vector>

namespace tarvik::receipt {

// The modules of `text` encoded as Code 128, start and stop included, without quiet
// zones: true is a bar. An even run of digits is encoded in subset C.
std::vector<bool> Code128(const std::string& text);

}  // namespace tarvik::receipt
