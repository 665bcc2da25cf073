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

int RunExtrato(const Args& args);
int RunIbpt(const Args& args);
int RunLer(const Args& args);
int RunReescrever(const Args& args);
int RunSat(const Args& args);
int RunValidar(const Args& args);

// Prints "uso: tarvik-tool NAME USAGE" to stderr and returns 2.
int UsageError(const Command& command);

}  // namespace tarvik::tool
