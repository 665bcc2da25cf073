/*
 * Reads the INI into a TConfiguracao that starts from the struct's defaults, so a missing key
 * keeps its default. Paths are joined to the INI's folder, [QRCode] yields one CSC per
 * 14-character CNPJ key, and lists become sets consulted by TFalhas::AplicaA and the denial
 * checks.
 */
#include "configuracao.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "ini.h"

namespace autorizador {
namespace {

// Splits on whitespace, commas and semicolons, so "a, b;c" yields a, b and c; the set drops
// duplicates, and service names are lower-cased to match AplicaA.
std::set<std::string> Lista(const std::string& texto, bool minusculas) {
  std::set<std::string> itens;
  std::istringstream entrada(texto);
  std::string item;
  while (entrada >> item) {
    for (char& c : item)
      if (c == ',' || c == ';') c = ' ';
    std::istringstream partes(item);
    std::string parte;
    while (partes >> parte) itens.insert(minusculas ? satemu::Lower(parte) : parte);
  }
  return itens;
}

}  // namespace

bool TFalhas::AplicaA(const std::string& servico) const {
  // An empty service list makes the faults apply to every service; the name is lower-cased because
  // the list was.
  return Servicos.empty() || Servicos.count(satemu::Lower(servico));
}

TConfiguracao LerConfiguracao(const std::filesystem::path& arquivo) {
  std::ifstream entrada(arquivo, std::ios::binary);
  if (!entrada) throw std::runtime_error("não foi possível ler " + arquivo.string());
  std::stringstream texto;
  texto << entrada.rdbuf();
  satemu::Ini ini = satemu::Ini::Parse(texto.str());
  const std::filesystem::path pasta = arquivo.parent_path();
  // A blank value gives an empty path; a relative one is joined to the INI's folder, while an
  // absolute one replaces it under std::filesystem's operator/.
  auto caminho = [&](const char* secao, const char* nome) {
    std::string valor = ini.Get(secao, nome);
    return valor.empty() ? std::filesystem::path() : pasta / valor;
  };
  auto inteiro = [&](const char* secao, const char* nome, long long padrao) {
    return static_cast<int>(ini.GetInt(secao, nome, padrao));
  };

  TConfiguracao c;
  c.Porta = inteiro("Servidor", "Porta", c.Porta);
  c.Certificado = caminho("Servidor", "Certificado");
  c.Chave = caminho("Servidor", "Chave");
  c.AC = caminho("Servidor", "AC");
  c.PastaEstado = caminho("Servidor", "PastaEstado");
  c.Esquemas = caminho("Servidor", "Esquemas");
  c.Ambiente = inteiro("Servidor", "Ambiente", c.Ambiente);
  c.UF = inteiro("Servidor", "UF", c.UF);
  c.VerAplic = ini.Get("Servidor", "VerAplic", c.VerAplic);
  for (const auto& [nome, valor] : ini.Section("QRCode")) {
    size_t barra = valor.find('|');
    // Only 14-character names holding a '|' become CSC entries, split at the first '|' into
    // IdToken and CSC; URLQRCode and URLChave are skipped here.
    if (nome.size() == 14 && barra != std::string::npos)
      c.CSC[nome] = {valor.substr(0, barra), valor.substr(barra + 1)};
  }
  c.URLQRCode = ini.Get("QRCode", "URLQRCode");
  c.URLChave = ini.Get("QRCode", "URLChave");
  c.ToleranciaMinutos = inteiro("Prazos", "ToleranciaMinutos", c.ToleranciaMinutos);
  c.CancelamentoMinutos = inteiro("Prazos", "CancelamentoMinutos", c.CancelamentoMinutos);
  c.ContingenciaHoras = inteiro("Prazos", "ContingenciaHoras", c.ContingenciaHoras);
  c.DeslocamentoRelogio = ini.GetInt("Prazos", "DeslocamentoRelogio", 0);
  c.EmitentesIrregulares = Lista(ini.Get("Denegacao", "Emitentes"), false);
  c.DestinatariosIrregulares = Lista(ini.Get("Denegacao", "Destinatarios"), false);
  TFalhas& f = c.Falhas;
  f.Servicos = Lista(ini.Get("Falhas", "Servicos"), true);
  f.AtrasoMs = inteiro("Falhas", "AtrasoMs", 0);
  f.AtrasoRespostaMs = inteiro("Falhas", "AtrasoRespostaMs", 0);
  f.ForaDoAr = satemu::Lower(ini.Get("Falhas", "ForaDoAr"));
  f.DescartarResposta = ini.GetInt("Falhas", "DescartarResposta", 0) != 0;
  f.RejeitarComCStat = inteiro("Falhas", "RejeitarComCStat", 0);
  f.ConsumoIndevidoApos = inteiro("Falhas", "ConsumoIndevidoApos", 0);
  return c;
}

}  // namespace autorizador
