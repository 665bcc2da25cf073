// The Firebird server of TARVIK_FB_* that scripts/bench.sh starts, as the benchmarks
// reach it.
#pragma once

#include <cstdlib>
#include <string>

namespace tarvik::bench {

inline std::string env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// The [Banco de Dados] section of a DudezeRuduz.ini that opens the server's database.
inline std::string IniDoServidor() {
  return "[Banco de Dados]\nDatabase=" + env("TARVIK_FB_DATABASE") +
         "\nUser_name=" + env("TARVIK_FB_USER") + "\nPassword=" + env("TARVIK_FB_PASSWORD") +
         "\nServer=" + env("TARVIK_FB_HOST") + "\nPort=" + env("TARVIK_FB_PORT") + "\n";
}

}  // namespace tarvik::bench
