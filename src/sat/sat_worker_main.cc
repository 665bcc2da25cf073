// tarvik-sat-worker: holds the SAT vendor library for the service, which starts it
// and talks to it over the channel it inherits. It takes no arguments.
#include "platform/parent_channel.h"
#include "sat/servidor_processo.h"

int main() {
  tarvik::platform::ParentChannel canal;
  return tarvik::sat::ServirProcessoSAT(canal);
}
