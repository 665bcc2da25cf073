/*
 * On POSIX no service manager is driven from the program. RunAsSystemService always returns
 * nullopt, so the caller runs as in a console, and installing or removing always fails with
 * kSemServico.
 */
#include "platform/system_service.h"

namespace tarvik::platform {

namespace {
// Non-empty, so callers read it as the reason for failure.
constexpr char kSemServico[] =
    "disponível só no Windows (no Linux o pacote instala a unidade do systemd)";
}

std::optional<int> RunAsSystemService(const std::string&, const std::function<int()>&) {
  return std::nullopt;
}

std::string InstallSystemService(const std::string&, const std::string&,
                                 const std::filesystem::path&) {
  return kSemServico;
}

std::string RemoveSystemService(const std::string&) { return kSemServico; }

}  // namespace tarvik::platform
