// The NFC-e tests' PKI (tests/scripts/certificados-nfce.sh), made once per build tree.
#pragma once

#include <filesystem>
#include <string>

namespace tarvik::testutil {

// The folder with ac.pem, a1.pfx, a1-legado.pfx, a1.senha, outro.pfx, estranho.pfx…
std::filesystem::path pki_nfce();
// The A1 files' password (a1.senha).
std::string senha_a1();

}  // namespace tarvik::testutil
