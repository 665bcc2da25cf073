// tarvik: the CF-e-SAT service. No arguments; configured by DudezeRuduz.ini in the
// working directory; answers HTTP on port 9000.
#include <filesystem>
#include <iostream>

#include "platform/system_text.h"
#include "service/startup.h"

int main() {
  using namespace tarvik::service;
  tarvik::platform::UsarUtf8ComoTextoDoSistema();
  ServiceContext context{std::filesystem::current_path()};
  return RunService(context, StartupOptions{}, std::cin, std::cout);
}
