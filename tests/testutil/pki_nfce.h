// The NFC-e tests' PKI (tests/scripts/certificados-nfce.sh), made once per build tree.
#pragma once

#include <filesystem>
#include <string>

#include "testutil/process.h"

namespace tarvik::testutil {

// The folder with ac.pem, a1.pfx, a1-legado.pfx, a1.senha, outro.pfx, estranho.pfx…
std::filesystem::path pki_nfce();
// The A1 files' password (a1.senha).
std::string senha_a1();
// xmlsec1's verdict on the signed document `xml` whose Reference names the Id of the
// element `elemento` (infNFe, infEvento, infInut), with the PKI's CA as the only trust.
CommandResult VerificarAssinatura(const std::string& xml, const std::string& elemento);

}  // namespace tarvik::testutil
