/*
 * Runs the autorizador-nfce program for tests and builds the NFC-e documents and SOAP requests
 * sent to it. The constructor writes the INI from ini_ and tries ports until the program reports
 * it is listening; Set rewrites the same file, and Url and Curl address whichever port was taken.
 * A test note goes from NotaNfceTeste::Xml (template filled, key and QR code computed) through
 * AssinarNfce (xmlsec1) to EnvioNfceSoap12, then to Curl. Times are written at a fixed UTC-3 by
 * Formatar, so the key's year and month come from the same clock as dhEmi.
 */
#include "testutil/autorizador_nfce.h"

#include <openssl/sha.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <ctime>

#include "testutil/pki_nfce.h"

namespace tarvik::testutil {
namespace {

namespace fs = std::filesystem;

// Replaces every occurrence of de; the next search starts after the inserted text, so a para that
// itself contains de is not replaced again.
std::string Substituir(std::string texto, const std::string& de, const std::string& para) {
  for (size_t i = texto.find(de); i != std::string::npos; i = texto.find(de, i + para.size()))
    texto.replace(i, de.size(), para);
  return texto;
}

// Modulo-11 check digit: weights 2 to 9 run from the rightmost digit leftwards and restart at 2; a
// remainder of 0 or 1 gives 0, otherwise 11 minus the remainder. For "1" the sum is 2 and the
// digit 9; for "10" the sum is 0*2 + 1*3 = 3 and the digit 8.
int Digito(const std::string& digitos) {
  int soma = 0, peso = 2;
  for (size_t i = digitos.size(); i-- > 0;) {
    soma += (digitos[i] - '0') * peso;
    peso = peso == 9 ? 2 : peso + 1;
  }
  return soma % 11 < 2 ? 0 : 11 - soma % 11;
}

// Upper-case hexadecimal SHA-1 of the bytes, 40 characters; each snprintf writes two digits plus
// the terminator into the three-byte buffer.
std::string Sha1Hex(const std::string& dados) {
  unsigned char resumo[SHA_DIGEST_LENGTH];
  SHA1(reinterpret_cast<const unsigned char*>(dados.data()), dados.size(), resumo);
  std::string hex;
  char par[3];
  for (unsigned char c : resumo) {
    std::snprintf(par, sizeof par, "%02X", c);
    hex += par;
  }
  return hex;
}

// Shifts the instant back three hours and breaks it down as UTC, giving local time at a fixed
// UTC-3 whatever the machine's zone, which is why callers append "-03:00" themselves. The
// formatted text must fit the 40-byte buffer.
std::string Formatar(const char* formato, time_t instante) {
  time_t local = instante - 3 * 3600;
  std::tm partes{};
  gmtime_r(&local, &partes);
  char texto[40];
  std::strftime(texto, sizeof texto, formato, &partes);
  return texto;
}

}  // namespace

AutorizadorNfce::AutorizadorNfce(int primeira_porta) {
  const fs::path pki = pki_nfce();
  ini_["Servidor"] = {{"Certificado", (pki / "servidor.pem").string()},
                      {"Chave", (pki / "servidor.key").string()},
                      {"AC", (pki / "ac.pem").string()},
                      {"PastaEstado", "estado"},
                      {"Esquemas", (data_dir() / "nfe/xsd/derived").string()},
                      {"Ambiente", "2"},
                      {"UF", "35"}};
  // The QR section maps the test CNPJ to kIdToken and kCsc joined by "|", the same values
  // NotaNfceTeste and SecaoNfce use by default.
  ini_["QRCode"] = {{kCnpj, std::string(kIdToken) + "|" + kCsc}};
  ini_["Prazos"] = {{"ToleranciaMinutos", "5"}, {"CancelamentoMinutos", "30"}};
  const fs::path programa = binary_dir() / "tools/autorizador-nfce/autorizador-nfce";
  // Up to 40 ports from primeira_porta are tried; each attempt rewrites the INI with the new Porta
  // before starting the program, which runs in pasta_, so the relative PastaEstado "estado" lands
  // where estado() points.
  for (int porta = primeira_porta; porta < primeira_porta + 40; ++porta) {
    ini_["Servidor"]["Porta"] = std::to_string(porta);
    Gravar();
    auto processo = std::make_unique<ChildProcess>(
        programa,
        std::vector<std::string>{"--ini", (pasta_.path() / "autorizador-nfce.ini").string()},
        pasta_.path());
    std::string saida;
    // Each attempt waits at most 20 seconds, polling output every 100 ms, and stops early when the
    // process exits.
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The exact ready line, port and newline included, so a line for another port does not match.
    const std::string pronto = "ouvindo em 127.0.0.1:" + std::to_string(porta) + "\n";
    while (saida.find(pronto) == std::string::npos && processo->Running() &&
           std::chrono::steady_clock::now() < limite)
      saida = processo->ReadOutput(std::chrono::milliseconds(100));
    // The process is kept only on success; on failure processo_ stays null, which ativo() reports
    // and the destructor skips.
    if (saida.find(pronto) != std::string::npos) {
      porta_ = porta;
      processo_ = std::move(processo);
      return;
    }
    // Only output mentioning "em uso" moves on to the next port; any other failure ends the
    // attempts with one test failure.
    if (saida.find("em uso") == std::string::npos) {
      ADD_FAILURE() << "autorizador-nfce não iniciou: " << saida;
      return;
    }
  }
  // Reached only when all 40 ports reported "em uso"; porta_ stays 0.
  ADD_FAILURE() << "nenhuma porta livre a partir de " << primeira_porta;
}

// Asks the program to stop with SIGTERM and kills it only when it has not exited within 10
// seconds.
AutorizadorNfce::~AutorizadorNfce() {
  if (processo_) {
    processo_->Signal(SIGTERM);
    if (!processo_->Wait(std::chrono::seconds(10))) processo_->Kill();
  }
}

// The whole file is written again, so the change reaches the running program through the file
// alone.
void AutorizadorNfce::Set(const std::string& secao, const std::string& chave,
                          const std::string& valor) {
  ini_[secao][chave] = valor;
  Gravar();
}

// Built from porta_, which is 0 when the constructor failed.
std::string AutorizadorNfce::Url(const std::string& servico) const {
  return "https://localhost:" + std::to_string(porta_) + "/ws/" + servico + ".asmx";
}

// Serialises ini_ as CRLF lines; std::map keeps sections and keys in sorted order, not in the
// order they were set.
void AutorizadorNfce::Gravar() const {
  std::string texto;
  for (const auto& [secao, valores] : ini_) {
    texto += "[" + secao + "]\r\n";
    for (const auto& [chave, valor] : valores) texto += chave + "=" + valor + "\r\n";
  }
  const fs::path destino = pasta_.path() / "autorizador-nfce.ini";
  // Written beside the target and renamed over it, since the program may read the file at any
  // moment.
  write_file(destino.string() + ".tmp", texto);
  fs::rename(destino.string() + ".tmp", destino);  // never read half written
}

// Key layout: "35", year and month (4), CNPJ (14), model "65", série (3) and nNF (9) zero-padded,
// "1", cNF (8): 43 digits, then the check digit. With serie 1 and nNF 42 the number part is
// "001000000042". A cDV of 0 or more is used as given, so tests can send a wrong digit.
std::string NotaNfceTeste::Chave() const {
  // Same offset as Xml, so when segundos moves the emission into another month the key follows
  // dhEmi.
  const time_t agora = std::time(nullptr) + segundos;
  char numero[32];
  std::snprintf(numero, sizeof numero, "%03d%09lld", serie, nNF);
  std::string sem = "35" + Formatar("%y%m", agora) + cnpj + "65" + numero + "1" + cNF;
  return sem + std::to_string(cDV >= 0 ? cDV : Digito(sem));
}

// Placeholders are replaced in the order listed, with values inserted as plain text, so xProd and
// the other strings must hold no markup.
std::string NotaNfceTeste::Xml() const {
  const time_t agora = std::time(nullptr) + segundos;
  const std::string chave = Chave();
  // The QR text is the key plus three fixed fields, then the upper-case SHA-1 of those parameters
  // followed directly by csc; changing csc changes only that hash.
  const std::string parametros = chave + "|2|2|1";
  std::string xml = read_file(fixtures_dir() / "nfce/nfce-modelo.xml");
  const std::pair<const char*, std::string> campos[] = {
      {"{chave}", chave},
      {"{cNF}", cNF},
      {"{serie}", std::to_string(serie)},
      {"{nNF}", std::to_string(nNF)},
      {"{dhEmi}", Formatar("%Y-%m-%dT%H:%M:%S-03:00", agora)},
      {"{tpEmis}", "1"},
      {"{cDV}", chave.substr(43)},
      {"{contingencia}", ""},
      {"{CNPJ}", cnpj},
      {"{xProd}", xProd},
      {"{vProd}", "9.00"},
      {"{vNF}", "9.00"},
      {"{vTroco}", vTroco},
      {"{qrCode}", "https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode?p=" + parametros + "|" +
                       Sha1Hex(parametros + csc)},
  };
  for (const auto& [de, para] : campos) xml = Substituir(xml, de, para);
  return xml;
}

CommandResult AutorizadorNfce::Curl(const std::string& servico, const std::string& corpo,
                                    const std::string& titular) const {
  // Each call has its own temporary folder for the body, which curl sends byte for byte through
  // --data-binary.
  TempDir pasta;
  write_file(pasta / "corpo.xml", corpo);
  const fs::path pki = pki_nfce();
  std::vector<std::string> args = {"-sS",
                                   "--cacert",
                                   (pki / "ac.pem").string(),
                                   "-H",
                                   "Content-Type: application/soap+xml; charset=utf-8",
                                   "--data-binary",
                                   "@" + (pasta / "corpo.xml").string()};
  // A client certificate is added only when titular is non-empty and its PEM exists in the PKI;
  // otherwise curl connects without one.
  if (!titular.empty() && fs::exists(pki / (titular + ".pem")))
    args.insert(args.end(), {"--cert", (pki / (titular + ".pem")).string(), "--key",
                             (pki / (titular + ".key")).string()});
  args.push_back(Url(servico));
  // Standard error is dropped, so the result holds curl's standard output only; the timeout is 60
  // seconds.
  return RunCommand("/usr/bin/curl", args, pasta.path(), std::chrono::seconds(60),
                    StandardError::kDiscarded);
}

// Drops an XML declaration by starting at the first '<' after the last "?>"; with no "?>" the
// whole message is kept. E.g. "<?xml version=\"1.0\"?>\n<enviNFe ..." is embedded from "<enviNFe".
std::string EnvelopeSoap12(const std::string& servico, const std::string& mensagem) {
  size_t inicio = mensagem.rfind("?>");
  inicio = inicio == std::string::npos ? 0 : mensagem.find('<', inicio);
  return "<soap12:Envelope xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\"><soap12:Body>"
         "<nfeDadosMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/" +
         servico + "\">" + mensagem.substr(inicio) +
         "</nfeDadosMsg></soap12:Body></soap12:Envelope>";
}

// Takes the signed note from its first "<NFe", dropping whatever precedes it, and wraps it in an
// enviNFe with idLote 1 and indSinc 1.
std::string EnvioNfceSoap12(const std::string& nfe_assinada) {
  return EnvelopeSoap12("NFeAutorizacao4",
                        "<enviNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">"
                        "<idLote>1</idLote><indSinc>1</indSinc>" +
                            nfe_assinada.substr(nfe_assinada.find("<NFe")) + "</enviNFe>");
}

// Matches only an opening tag without attributes or prefix, e.g. "<cStat>" but not "<cStat
// a=\"1\">"; when the closing tag is missing, everything after the opening tag is returned.
std::string CampoXml(const std::string& texto, const std::string& nome) {
  const std::string abre = "<" + nome + ">";
  size_t inicio = texto.find(abre);
  if (inicio == std::string::npos) return "";
  inicio += abre.size();
  return texto.substr(inicio, texto.find("</" + nome + ">", inicio) - inicio);
}

namespace {

// Enveloped-signature template that xmlsec1 fills: DigestValue, SignatureValue and X509Certificate
// are empty, and {id} is replaced with the Id the Reference points at.
constexpr const char* kModeloAssinatura =
    "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo>"
    "<CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>"
    "<SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"/>"
    "<Reference URI=\"#{id}\"><Transforms>"
    "<Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/>"
    "<Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/></Transforms>"
    "<DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"/><DigestValue/>"
    "</Reference></SignedInfo><SignatureValue/><KeyInfo><X509Data><X509Certificate/>"
    "</X509Data></KeyInfo></Signature>";

}  // namespace

std::string CancelamentoXml(const std::string& chave, const std::string& nProt,
                            const std::string& cnpj) {
  // "ID", event type 110111, the 44-digit key and sequence "01": 54 characters, also used as the
  // Reference target of the signature.
  const std::string id = "ID110111" + chave + "01";
  return "<envEvento xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\"><idLote>1"
         "</idLote><evento versao=\"1.00\"><infEvento Id=\"" +
         id + "\"><cOrgao>35</cOrgao><tpAmb>2</tpAmb><CNPJ>" + cnpj + "</CNPJ><chNFe>" + chave +
         "</chNFe><dhEvento>" + Formatar("%Y-%m-%dT%H:%M:%S-03:00", std::time(nullptr)) +
         "</dhEvento><tpEvento>110111</tpEvento><nSeqEvento>1</nSeqEvento><verEvento>1.00"
         "</verEvento><detEvento versao=\"1.00\"><descEvento>Cancelamento</descEvento><nProt>" +
         nProt +
         "</nProt><xJust>Venda desfeita pelo cliente no caixa</xJust></detEvento>"
         "</infEvento>" +
         Substituir(kModeloAssinatura, "{id}", id) + "</evento></envEvento>";
}

// Id is "ID35", the two-digit UTC-3 year, the CNPJ, model "65" and série "001", then both numbers
// in 9 digits; for 5..7 the tail is "000000005000000007".
std::string InutilizacaoXml(long long inicio, long long fim, const std::string& cnpj) {
  char numeros[32];
  std::snprintf(numeros, sizeof numeros, "%09lld%09lld", inicio, fim);
  const std::string ano = Formatar("%y", std::time(nullptr));
  const std::string id = "ID35" + ano + cnpj + "65001" + numeros;
  return "<inutNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><infInut Id=\"" +
         id + "\"><tpAmb>2</tpAmb><xServ>INUTILIZAR</xServ><cUF>35</cUF><ano>" + ano +
         "</ano><CNPJ>" + cnpj + "</CNPJ><mod>65</mod><serie>1</serie><nNFIni>" +
         std::to_string(inicio) + "</nNFIni><nNFFin>" + std::to_string(fim) +
         "</nNFFin><xJust>Numeros pulados por falha no caixa</xJust></infInut>" +
         Substituir(kModeloAssinatura, "{id}", id) + "</inutNFe>";
}

// Key and certificate go as one comma-joined argument; --id-attr:Id lets the Reference URI find
// the Id attribute of elemento. A failing xmlsec1 only records a test failure, and assinada.xml is
// still read.
std::string AssinarNfce(const std::string& xml, const std::string& titular,
                        const std::string& elemento) {
  TempDir pasta;
  write_file(pasta / "nota.xml", xml);
  const fs::path pki = pki_nfce();
  CommandResult r =
      RunCommand("/usr/bin/xmlsec1",
                 {"--sign", "--privkey-pem",
                  (pki / (titular + ".key")).string() + "," + (pki / (titular + ".pem")).string(),
                  "--id-attr:Id", elemento, "--output", (pasta / "assinada.xml").string(),
                  (pasta / "nota.xml").string()},
                 pasta.path());
  EXPECT_EQ(r.status, 0) << r.output;
  return read_file(pasta / "assinada.xml");
}

// Only NumeroInicial, IdCSC, CSC, Certificado and SenhaCertificado are quoted; the five URL lines
// come from autorizador.Url, so they follow the port the program actually took.
std::string SecaoNfce(const AutorizadorNfce& autorizador, const std::string& certificado,
                      int numero_inicial, int tempo_limite) {
  std::string secao = "[NFCe]\r\nAmbiente=2\r\nSerie=1\r\nNumeroInicial=\"" +
                      std::to_string(numero_inicial) + "\"\r\nIdCSC=\"" +
                      AutorizadorNfce::kIdToken + "\"\r\nCSC=\"" + AutorizadorNfce::kCsc +
                      "\"\r\nCertificado=\"" + certificado + "\"\r\nSenhaCertificado=\"" +
                      senha_a1() + "\"\r\nACAutoridade=" + (pki_nfce() / "ac.pem").string() +
                      "\r\nTempoLimite=" + std::to_string(tempo_limite) + "\r\n";
  const std::pair<const char*, const char*> servicos[] = {
      {"URLAutorizacao", "NFeAutorizacao4"},   {"URLConsulta", "NFeConsultaProtocolo4"},
      {"URLStatus", "NFeStatusServico4"},      {"URLEvento", "NFeRecepcaoEvento4"},
      {"URLInutilizacao", "NFeInutilizacao4"},
  };
  for (const auto& [chave, servico] : servicos)
    secao += std::string(chave) + "=" + autorizador.Url(servico) + "\r\n";
  return secao;
}

}  // namespace tarvik::testutil
