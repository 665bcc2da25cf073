// The NFC-e authority stand-in (autorizador-nfce) for tests: its own INI and a fresh state
// folder in a temporary folder, the tests' PKI (testutil/pki_nfce.h), the first free port from the
// one given; and small signed NFC-e documents made at test time from
// tests/fixtures/nfce/nfce-modelo.xml with the xmlsec1 command.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "testutil/paths.h"
#include "testutil/pki_nfce.h"
#include "testutil/process.h"

namespace tarvik::testutil {

class AutorizadorNfce {
 public:
  static constexpr const char* kCnpj = "12345678000195";
  static constexpr const char* kIdToken = "000001";
  static constexpr const char* kCsc = "0123456789ABCDEF0123456789ABCDEF0123";

  // Starts the stand-in on the first free port from `primeira_porta`; fails the test
  // (ADD_FAILURE) when it does not start.
  explicit AutorizadorNfce(int primeira_porta);
  ~AutorizadorNfce();

  // Changes one INI value; the stand-in sees it on its next request.
  void Set(const std::string& secao, const std::string& chave, const std::string& valor);
  int porta() const { return porta_; }
  bool ativo() const { return processo_ != nullptr; }
  // "https://localhost:PORTA/ws/SERVICO.asmx"
  std::string Url(const std::string& servico) const;
  std::filesystem::path estado() const { return pasta_.path() / "estado"; }
  const std::filesystem::path& pasta() const { return pasta_.path(); }

 private:
  void Gravar() const;
  TempDir pasta_;
  std::map<std::string, std::map<std::string, std::string>> ini_;
  int porta_ = 0;
  std::unique_ptr<ChildProcess> processo_;
};

// A test NFC-e: one item, paid in cash with change, homologação, QR code version 2.
struct NotaNfceTeste {
  long long nNF = 1;
  int serie = 1;
  std::string cnpj = AutorizadorNfce::kCnpj;
  std::string cNF = "12345670";
  long long segundos = 0;  // dhEmi = now + segundos
  std::string xProd = "NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL";
  std::string csc = AutorizadorNfce::kCsc;
  std::string vTroco = "1.00";
  int cDV = -1;  // -1: the right one

  std::string Chave() const;  // the 44 digits (with the right or the given cDV)
  std::string Xml() const;    // unsigned, with the Signature template
};

// Signs with xmlsec1 (key and certificate PEM of the PKI, e.g. "a1"); the signed text.
std::string AssinarNfce(const std::string& xml, const std::string& titular = "a1");

}  // namespace tarvik::testutil
