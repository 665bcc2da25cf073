// The encoding of the texts the process exchanges with the system (file names, the
// process name that the Firebird client sends with every attachment).
#pragma once

namespace tarvik::platform {

// Makes UTF-8 the process's system text encoding, whatever the environment says (a
// service manager starts services without a locale). Without it a path with accents
// ("Loja São Paulo") cannot reach the Firebird server. Call once, at start-up.
void UsarUtf8ComoTextoDoSistema();

}  // namespace tarvik::platform
