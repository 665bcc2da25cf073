/*
 * Turns the [NFCe] section into a TConfigNfce. Whole numbers are parsed and checked against a
 * range, keeping the struct's default when the check fails. Text keys are trimmed, except the
 * certificate password. Service addresses left blank take São Paulo's, for the environment read,
 * but only when UF is 35. AncorarCaminhos is a separate step that rebases relative file paths on a
 * folder, so a caller that wants anchored paths calls it after LerConfigNfce.
 */
#include "model/config_nfce.h"

#include <optional>

#include "base/ini_file.h"
#include "base/number_parse.h"
#include "base/text.h"

namespace tarvik::model {
namespace {

// The cUF whose addresses are built in here; any other state starts with blank addresses.
constexpr int kUFSaoPaulo = 35;

struct TEnderecosUF {
  const char* WebService;  // base of the web services: <base>/<Servico>.asmx
  const char* QRCode;
  const char* Chave;
};

// São Paulo's addresses; other states' must be configured.
TEnderecosUF EnderecosSaoPaulo(TAmbienteNfce ambiente) {
  // Anything other than Producao, which here can only be Homologacao, gets the test environment's
  // addresses.
  if (ambiente == TAmbienteNfce::Producao)
    return {"https://nfce.fazenda.sp.gov.br/ws/", "https://www.nfce.fazenda.sp.gov.br/qrcode",
            "https://www.nfce.fazenda.sp.gov.br/consulta"};
  return {"https://homologacao.nfce.fazenda.sp.gov.br/ws/",
          "https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode",
          "https://www.homologacao.nfce.fazenda.sp.gov.br/consulta"};
}

}  // namespace

TConfigNfce LerConfigNfce(const base::IniFile& ini) {
  auto ler = [&](const char* chave) { return base::Trim(ini.ReadString("NFCe", chave, "")); };
  // Returns padrao when the key is blank, not a whole number, or outside [minimo, maximo]. For
  // example, Serie=1000 against 0..999 keeps 1.
  auto inteiro = [&](const char* chave, int minimo, int maximo, int padrao) {
    const std::optional<int> lido = base::ParseInt(ler(chave));
    return lido && *lido >= minimo && *lido <= maximo ? *lido : padrao;
  };
  TConfigNfce nfce;
  // The default of 2 means a missing or invalid value, such as 3, gives Homologacao. Only 1
  // selects Producao.
  nfce.Ambiente =
      inteiro("Ambiente", 1, 2, 2) == 1 ? TAmbienteNfce::Producao : TAmbienteNfce::Homologacao;
  nfce.Serie = inteiro("Serie", 0, 999, nfce.Serie);
  nfce.NumeroInicial = inteiro("NumeroInicial", 1, 999999999, nfce.NumeroInicial);
  nfce.IdCSC = ler("IdCSC");
  nfce.CSC = ler("CSC");
  nfce.Certificado = ler("Certificado");
  // Read untrimmed, because blanks around a password belong to it.
  nfce.SenhaCertificado = ini.ReadString("NFCe", "SenhaCertificado", "");
  // UF has to be read before the addresses, since `sp` and the default addresses below depend on
  // it.
  nfce.UF = inteiro("UF", 11, 53, nfce.UF);
  nfce.ACAutoridade = ler("ACAutoridade");
  nfce.TempoLimite = inteiro("TempoLimite", 1, 600, nfce.TempoLimite);
  nfce.ContatoRespTec = ler("ContatoRespTec");
  nfce.EmailRespTec = ler("EmailRespTec");
  nfce.FoneRespTec = ler("FoneRespTec");

  const bool sp = nfce.UF == kUFSaoPaulo;
  // Uses the Ambiente already read, so Ambiente=1 with UF 35 gives the production addresses.
  const TEnderecosUF padrao = sp ? EnderecosSaoPaulo(nfce.Ambiente) : TEnderecosUF{"", "", ""};
  auto endereco = [&](const char* chave, const std::string& padraoChave) {
    std::string valor = ler(chave);
    return valor.empty() ? padraoChave : valor;
  };
  auto servico = [&](const char* chave, const char* nome) {
    // For São Paulo, for example, "NFeStatusServico4" becomes the web-service base followed by
    // "NFeStatusServico4.asmx". For any other state the fallback is blank.
    return endereco(chave, sp ? std::string(padrao.WebService) + nome + ".asmx" : "");
  };
  nfce.URLAutorizacao = servico("URLAutorizacao", "NFeAutorizacao4");
  nfce.URLConsulta = servico("URLConsulta", "NFeConsultaProtocolo4");
  nfce.URLStatus = servico("URLStatus", "NFeStatusServico4");
  nfce.URLEvento = servico("URLEvento", "NFeRecepcaoEvento4");
  nfce.URLInutilizacao = servico("URLInutilizacao", "NFeInutilizacao4");
  nfce.URLQRCode = endereco("URLQRCode", padrao.QRCode);
  nfce.URLChave = endereco("URLChave", padrao.Chave);
  return nfce;
}

void AncorarCaminhos(TConfigNfce& config, const std::filesystem::path& pasta) {
  // Blank and absolute paths stay as read. A relative "a1.pfx" with pasta /opt/loja becomes
  // /opt/loja/a1.pfx.
  for (std::string* caminho : {&config.Certificado, &config.ACAutoridade})
    if (!caminho->empty() && std::filesystem::path(*caminho).is_relative())
      *caminho = (pasta / *caminho).string();
}

}  // namespace tarvik::model
