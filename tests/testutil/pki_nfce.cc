/*
 * Makes the NFC-e test PKI once per build tree by running certificados-nfce.sh. It then uses that
 * PKI to read the A1 password and to check XML signatures with xmlsec1.
 */
#include "testutil/pki_nfce.h"

#include <unistd.h>

#include <stdexcept>
#include <system_error>

#include "testutil/paths.h"
#include "testutil/process.h"

namespace tarvik::testutil {

std::filesystem::path pki_nfce() {
  namespace fs = std::filesystem;
  fs::path pasta = binary_dir() / "pki-nfce";
  // estranho.pfx marks a finished folder; without it the PKI is made again.
  if (fs::exists(pasta / "estranho.pfx")) return pasta;
  // Made aside and renamed, so that test processes running at once never see a half.
  fs::path temporaria = binary_dir() / ("pki-nfce." + std::to_string(getpid()));
  CommandResult r = RunCommand(
      "/bin/bash",
      {(source_dir() / "tests/scripts/certificados-nfce.sh").string(), temporaria.string()},
      binary_dir(), std::chrono::minutes(3));
  if (r.status != 0) throw std::runtime_error("certificados-nfce.sh: " + r.output);
  std::error_code erro;
  fs::rename(temporaria, pasta, erro);
  // When the rename fails, e.g. because another process already put its folder in place, this copy
  // is dropped and the existing folder is returned.
  if (erro) fs::remove_all(temporaria);
  return pasta;
}

std::string senha_a1() { return read_file(pki_nfce() / "a1.senha"); }

CommandResult VerificarAssinatura(const std::string& xml, const std::string& elemento) {
  TempDir pasta;
  write_file(pasta / "assinado.xml", xml);
  // --id-attr:Id tells xmlsec1 that the element's Id attribute is its ID, so the signature's
  // Reference resolves to it.
  return RunCommand("/usr/bin/xmlsec1",
                    {"--verify", "--id-attr:Id", elemento, "--trusted-pem",
                     (pki_nfce() / "ac.pem").string(), (pasta / "assinado.xml").string()},
                    pasta.path());
}

}  // namespace tarvik::testutil
