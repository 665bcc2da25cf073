/*
 * Fills a TConfiguracao from a parsed INI, one section at a time. The e-mail, NFC-e, journal and
 * update settings are handed to their own readers, while database, server and SAT keys are read
 * here. Steps write straight into the caller's struct in a fixed order, so when one throws, the
 * fields before it keep their new values. [Sat] Empresa comes near the end and is converted with
 * StrToInt, whose failure leaves the later [Sat] keys unread.
 */
#include "model/configuracao.h"

#include "base/ini_file.h"
#include "base/number_parse.h"
#include "base/text.h"

namespace tarvik::model {
namespace {

// Trimmed and upper-cased first, so " s " counts as yes.
bool sim(const std::string& valor) { return base::UpperCase(base::Trim(valor)) == "S"; }

// A positive whole number, or `padrao`.
int positivo(const std::string& valor, int padrao) {
  // A non-numeric value maps to 0 and so falls back like zero or a negative number. For example,
  // "abc" gives padrao.
  const int lido = base::StrToIntDef(valor, 0);
  return lido > 0 ? lido : padrao;
}

}  // namespace

void LerConfiguracao(const base::IniFile& ini, const std::filesystem::path& pasta,
                     TConfiguracao& config) {
  auto ler = [&](const char* secao, const char* chave, const char* padrao = "") {
    return ini.ReadString(secao, chave, padrao);
  };
  TConfigBanco& banco = config.Banco;
  banco.DriverID = ler("Banco de Dados", "DriverID");
  banco.Database = ler("Banco de Dados", "Database");
  banco.User_name = ler("Banco de Dados", "User_name");
  banco.Password = ler("Banco de Dados", "Password");
  banco.Port = ler("Banco de Dados", "Port");
  banco.Server = ler("Banco de Dados", "Server");

  config.Extrato = {ler("Extrato", "Site"), ler("Extrato", "Sistema")};
  config.Email = LerConfigEmail(ini);
  config.Nfce = LerConfigNfce(ini);
  config.Diario = journal::LerConfigDiario(pasta, ini);
  config.Atualizacao = update::LerUpdateSettings(ini);
  config.Compartilhamentos = ini.Section("Compartilhamentos");
  TConfigServidor& servidor = config.Servidor;
  const int porta = positivo(ler("Servidor", "Porta"), servidor.Porta);
  // A positive value above 65535, such as 70000, is ignored, and the previous Porta (9000 by
  // default) stays.
  if (porta <= 65535) servidor.Porta = porta;
  servidor.MaxConexoes = positivo(ler("Servidor", "MaxConexoes"), 0);
  servidor.TempoOcioso = positivo(ler("Servidor", "TempoOcioso"), 0);
  servidor.TempoRequisicao = positivo(ler("Servidor", "TempoRequisicao"), 0);

  TConfigSat& sat = config.Sat;
  sat.CNPJSoftwareHouse = ler("Sat", "CNPJSoftwareHouse");
  sat.ServidorVendas = ler("Sat", "ServidorVendas");
  sat.ReenviarVendaEnviada = sim(ler("Sat", "ReenviarVendaEnviada", "N"));
  // Defaults to on: only "N", in either case and with blanks trimmed, turns it off.
  sat.Processo = base::UpperCase(base::Trim(ler("Sat", "Processo", "S"))) != "N";
  sat.TempoLimite = positivo(ler("Sat", "TempoLimite"), 0);
  sat.TempoLimiteVenda = positivo(ler("Sat", "TempoLimiteVenda"), 0);
  sat.Modelo = ler("Sat", "Modelo");
  sat.Dll2 = ler("Sat", "Dll2");
  sat.Dll = ler("Sat", "Dll");
  // Converted strictly. On failure the exception leaves this function, and Empresa keeps its
  // struct default of 0, as the tests expect.
  sat.Empresa = base::StrToInt(ler("Sat", "Empresa", "1"));
  // Unlike sim, the value is compared raw, so "s" or " S" leaves printing off.
  sat.Impressao = ler("Sat", "Impressao", "N") == "S";
  sat.Impressora = ler("Sat", "Impressora");
  sat.Assinatura = ler("Sat", "Assinatura");
}

}  // namespace tarvik::model
