/*
 * Gives this machine's name from gethostname, put through NetBiosName's rule.
 */
#include "platform/computer_name.h"

#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>

namespace tarvik::platform {

namespace {
constexpr size_t kNetBiosLength = 15;
}

std::string NetBiosName(const std::string& host_name) {
  // With no dot, find gives npos and substr keeps the whole name.
  std::string name = host_name.substr(0, host_name.find('.'));
  if (name.size() > kNetBiosLength) name.resize(kNetBiosLength);
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return name;
}

std::string ComputerName() {
  char buffer[HOST_NAME_MAX + 1] = {};
  // One zeroed byte is held back so the name always ends in a null; a failure gives an empty name.
  if (gethostname(buffer, sizeof buffer - 1) != 0) return "";
  return NetBiosName(buffer);
}

}  // namespace tarvik::platform
