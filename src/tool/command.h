// Subcommands of tarvik-tool. Each returns the exit status: 0 success, 1 a reported
// failure, 2 bad usage; errors go to stderr.
#pragma once

#include <string>
#include <vector>

namespace tarvik::tool {

using Args = std::vector<std::string>;

struct Command {
  const char* name;
  const char* usage;    // arguments after the name
  const char* summary;  // one line for --help
  int (*run)(const Args& args);
};

int RunDiario(const Args& args);
int RunExtrato(const Args& args);
int RunGerar(const Args& args);
int RunIbpt(const Args& args);
int RunLer(const Args& args);
int RunNfce(const Args& args);  // dispatches to one function per verb (nfce_command.cc)
int RunNfceEnviar(const Args& args);
int RunNfceGerar(const Args& args);
int RunNfceInutilizar(const Args& args);
int RunReescrever(const Args& args);
int RunSat(const Args& args);
int RunValidar(const Args& args);

// What a command returns when its arguments are wrong: the tool prints the command's
// usage line from the command table and exits with 2.
constexpr int kBadUsage = -1;

}  // namespace tarvik::tool
