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

std::string Substituir(std::string texto, const std::string& de, const std::string& para) {
  for (size_t i = texto.find(de); i != std::string::npos; i = texto.find(de, i + para.size()))
    texto.replace(i, de.size(), para);
  return texto;
}

int Digito(const std::string& digitos) {
  int soma = 0, peso = 2;
  for (size_t i = digitos.size(); i-- > 0;) {
    soma += (digitos[i] - '0') * peso;
    peso = peso == 9 ? 2 : peso + 1;
  }
  return soma % 11 < 2 ? 0 : 11 - soma % 11;
}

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
  ini_["QRCode"] = {{kCnpj, std::string(kIdToken) + "|" + kCsc}};
  ini_["Prazos"] = {{"ToleranciaMinutos", "5"}, {"CancelamentoMinutos", "30"}};
  const fs::path programa = binary_dir() / "tools/autorizador-nfce/autorizador-nfce";
  for (int porta = primeira_porta; porta < primeira_porta + 40; ++porta) {
    ini_["Servidor"]["Porta"] = std::to_string(porta);
    Gravar();
    auto processo = std::make_unique<ChildProcess>(
        programa,
        std::vector<std::string>{"--ini", (pasta_.path() / "autorizador-nfce.ini").string()},
        pasta_.path());
    std::string saida;
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (saida.find("porta ") == std::string::npos && processo->Running() &&
           std::chrono::steady_clock::now() < limite)
      saida = processo->ReadOutput(std::chrono::milliseconds(100));
    if (saida.find("autorizador-nfce: porta ") != std::string::npos && processo->Running()) {
      porta_ = porta;
      processo_ = std::move(processo);
      return;
    }
    if (saida.find("em uso") == std::string::npos) {
      ADD_FAILURE() << "autorizador-nfce não iniciou: " << saida;
      return;
    }
  }
  ADD_FAILURE() << "nenhuma porta livre a partir de " << primeira_porta;
}

AutorizadorNfce::~AutorizadorNfce() {
  if (processo_) {
    processo_->Signal(SIGTERM);
    if (!processo_->Wait(std::chrono::seconds(10))) processo_->Kill();
  }
}

void AutorizadorNfce::Set(const std::string& secao, const std::string& chave,
                          const std::string& valor) {
  ini_[secao][chave] = valor;
  Gravar();
}

std::string AutorizadorNfce::Url(const std::string& servico) const {
  return "https://localhost:" + std::to_string(porta_) + "/ws/" + servico + ".asmx";
}

void AutorizadorNfce::Gravar() const {
  std::string texto;
  for (const auto& [secao, valores] : ini_) {
    texto += "[" + secao + "]\r\n";
    for (const auto& [chave, valor] : valores) texto += chave + "=" + valor + "\r\n";
  }
  const fs::path destino = pasta_.path() / "autorizador-nfce.ini";
  write_file(destino.string() + ".tmp", texto);
  fs::rename(destino.string() + ".tmp", destino);  // never read half written
}

std::string NotaNfceTeste::Chave() const {
  const time_t agora = std::time(nullptr) + segundos;
  char numero[32];
  std::snprintf(numero, sizeof numero, "%03d%09lld", serie, nNF);
  std::string sem = "35" + Formatar("%y%m", agora) + cnpj + "65" + numero + "1" + cNF;
  return sem + std::to_string(cDV >= 0 ? cDV : Digito(sem));
}

std::string NotaNfceTeste::Xml() const {
  const time_t agora = std::time(nullptr) + segundos;
  const std::string chave = Chave();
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

std::string AssinarNfce(const std::string& xml, const std::string& titular) {
  TempDir pasta;
  write_file(pasta / "nota.xml", xml);
  const fs::path pki = pki_nfce();
  CommandResult r =
      RunCommand("/usr/bin/xmlsec1",
                 {"--sign", "--privkey-pem",
                  (pki / (titular + ".key")).string() + "," + (pki / (titular + ".pem")).string(),
                  "--id-attr:Id", "infNFe", "--output", (pasta / "assinada.xml").string(),
                  (pasta / "nota.xml").string()},
                 pasta.path());
  EXPECT_EQ(r.status, 0) << r.output;
  return read_file(pasta / "assinada.xml");
}

}  // namespace tarvik::testutil
