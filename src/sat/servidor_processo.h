// The worker's side of TPdvSATProcesso: loads the SAT library with the in-process
// driver and answers the parent's requests, one at a time, until the parent asks
// it to release the library or closes the channel.
#pragma once

#include "platform/parent_channel.h"

namespace tarvik::sat {

// Gives the worker's exit status.
int ServirProcessoSAT(platform::ParentChannel& canal);

}  // namespace tarvik::sat
