/*
 * Keeps the state as files under one folder: notas/<chave>.xml, .prot and .txt, numeros/<numero>
 * holding the key that took it, inutilizados/<numero> holding an nProt,
 * eventos/<chave>-<tipo>-<seq>.xml and a protocolo counter. Reads go through Ler, where a missing
 * and an empty file both read as "", and writes through Gravar; these methods take no lock, and
 * Autorizar holds Trava() around them.
 */
#include "estado.h"

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

namespace autorizador {
namespace {

namespace fs = std::filesystem;

std::string Ler(const fs::path& arquivo) {
  std::ifstream entrada(arquivo, std::ios::binary);
  if (!entrada) return "";
  std::stringstream texto;
  texto << entrada.rdbuf();
  return texto.str();
}

// Writes a .tmp sibling and renames it over the target, so a reader sees the old or the whole new
// file; parent folders are created, and a failed flush throws.
void Gravar(const fs::path& arquivo, const std::string& texto) {
  fs::create_directories(arquivo.parent_path());
  fs::path temporario = arquivo;
  temporario += ".tmp";
  {
    std::ofstream saida(temporario, std::ios::binary | std::ios::trunc);
    saida << texto;
    if (!saida.flush()) throw std::runtime_error("não foi possível gravar " + arquivo.string());
  }
  fs::rename(temporario, arquivo);
}

// Splits at the first '=', so values may contain '='; lines without one are ignored.
std::map<std::string, std::string> Campos(const std::string& texto) {
  std::map<std::string, std::string> campos;
  std::istringstream linhas(texto);
  std::string linha;
  while (std::getline(linhas, linha)) {
    size_t igual = linha.find('=');
    if (igual != std::string::npos) campos[linha.substr(0, igual)] = linha.substr(igual + 1);
  }
  return campos;
}

}  // namespace

TEstado::TEstado(fs::path pasta) : pasta_(std::move(pasta)) { fs::create_directories(pasta_); }

std::optional<TNotaRegistrada> TEstado::Nota(const std::string& chave) const {
  std::string texto = Ler(pasta_ / "notas" / (chave + ".txt"));
  // An absent or empty .txt means not registered; missing fields read as 0 or "".
  if (texto.empty()) return std::nullopt;
  auto campos = Campos(texto);
  TNotaRegistrada nota;
  nota.cStat = std::atoi(campos["cStat"].c_str());
  nota.nProt = campos["nProt"];
  nota.dhRecbto = campos["dhRecbto"];
  nota.digVal = campos["digVal"];
  return nota;
}

std::string TEstado::ProtNFe(const std::string& chave) const {
  return Ler(pasta_ / "notas" / (chave + ".prot"));
}

void TEstado::GravarNota(const std::string& chave, const TNotaRegistrada& nota,
                         const std::string& nfe, const std::string& protNFe) {
  Gravar(pasta_ / "notas" / (chave + ".xml"), nfe);
  Gravar(pasta_ / "notas" / (chave + ".prot"), protNFe);
  // The .txt is written last and Nota reads only it, so a note counts as registered only once its
  // XML and protNFe are on disk.
  GravarSituacao(chave, nota);
}

void TEstado::GravarSituacao(const std::string& chave, const TNotaRegistrada& nota) {
  Gravar(pasta_ / "notas" / (chave + ".txt"),
         "cStat=" + std::to_string(nota.cStat) + "\nnProt=" + nota.nProt +
             "\ndhRecbto=" + nota.dhRecbto + "\ndigVal=" + nota.digVal + "\n");
}

void TEstado::MudarSituacao(const std::string& chave, int cStat) {
  auto nota = Nota(chave);
  // Does nothing for an unregistered key; the other fields are kept.
  if (!nota) return;
  nota->cStat = cStat;
  GravarSituacao(chave, *nota);
}

std::string TEstado::ChaveDoNumero(const std::string& numero) const {
  return Ler(pasta_ / "numeros" / numero);
}

void TEstado::OcuparNumero(const std::string& numero, const std::string& chave) {
  Gravar(pasta_ / "numeros" / numero, chave);
}

bool TEstado::Inutilizado(const std::string& numero) const {
  return fs::exists(pasta_ / "inutilizados" / numero);
}

void TEstado::Inutilizar(const std::string& numero, const std::string& nProt) {
  Gravar(pasta_ / "inutilizados" / numero, nProt);
}

std::string TEstado::Evento(const std::string& chave, const std::string& tipo, int seq) const {
  return Ler(pasta_ / "eventos" / (chave + "-" + tipo + "-" + std::to_string(seq) + ".xml"));
}

void TEstado::GravarEvento(const std::string& chave, const std::string& tipo, int seq,
                           const std::string& procEvento) {
  Gravar(pasta_ / "eventos" / (chave + "-" + tipo + "-" + std::to_string(seq) + ".xml"),
         procEvento);
}

std::string TEstado::ProximoProtocolo(int uf, int ano) {
  // A missing counter reads as 0, so the first protocol uses sequence 1.
  long long sequencia = std::atoll(Ler(pasta_ / "protocolo").c_str()) + 1;
  Gravar(pasta_ / "protocolo", std::to_string(sequencia));
  char texto[32];
  // '1', UF and year in two digits each, then the sequence in ten: UF 35 with sequence 7 gives 15
  // characters ending in 0000000007.
  std::snprintf(texto, sizeof texto, "1%02d%02d%010lld", uf % 100, ano % 100, sequencia);
  return texto;
}

// E.g. CNPJ, mod 65, série 1, nNF 42 give "<CNPJ>-65-1-42".
std::string TEstado::Numero(const std::string& cnpj, int mod, int serie, long long nNF) {
  return cnpj + "-" + std::to_string(mod) + "-" + std::to_string(serie) + "-" + std::to_string(nNF);
}

}  // namespace autorizador
