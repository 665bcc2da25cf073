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
  // POSTs `corpo` with curl (as a plain client would), with the PKI's certificate of
  // `titular` ("" or an unknown name: none); standard output only.
  CommandResult Curl(const std::string& servico, const std::string& corpo,
                     const std::string& titular = "a1") const;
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

// The SOAP 1.2 envelope of `mensagem` for `servico` (its text, declaration dropped).
std::string EnvelopeSoap12(const std::string& servico, const std::string& mensagem);

// The SOAP request of NFeAutorizacao4 with one signed NFe in a synchronous enviNFe.
std::string EnvioNfceSoap12(const std::string& nfe_assinada);

// Signs with xmlsec1 (key and certificate PEM of the PKI, e.g. "a1"); the signed text.
// `elemento`: the element whose Id the Reference names.
std::string AssinarNfce(const std::string& xml, const std::string& titular = "a1",
                        const std::string& elemento = "infNFe");

// A cancellation (event 110111, nSeqEvento 1) of `chave`, unsigned, in an envEvento.
std::string CancelamentoXml(const std::string& chave, const std::string& nProt,
                            const std::string& cnpj = AutorizadorNfce::kCnpj);
// An inutNFe of série 1, numbers `inicio`..`fim`, unsigned.
std::string InutilizacaoXml(long long inicio, long long fim,
                            const std::string& cnpj = AutorizadorNfce::kCnpj);

// The [NFCe] section of an installation whose authority is `autorizador`: homologação,
// série 1 from `numero_inicial`, the tests' CSC, the A1 at `certificado` (as the INI
// names it) with its password, the stand-in's CA and every service's address, values
// quoted as Windows tools write them.
std::string SecaoNfce(const AutorizadorNfce& autorizador, const std::string& certificado,
                      int numero_inicial, int tempo_limite);

// The text of the first element `nome` in `texto` ("" when absent).
std::string CampoXml(const std::string& texto, const std::string& nome);

}  // namespace tarvik::testutil
