// DudezeRuduz.ini as one request sees it: read once, one struct per section. The
// workflows read these fields, never the file; a changed file is seen by the next
// request, which reads it again.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "journal/config_diario.h"
#include "model/config_email.h"
#include "model/config_nfce.h"
#include "update/update_settings.h"

namespace tarvik::base {
class IniFile;
}

namespace tarvik::model {

struct TConfigBanco {  // [Banco de Dados]
  std::string DriverID, Database, User_name, Password, Port, Server;
};

struct TConfigSat {        // [Sat]
  std::string Modelo;      // the SAT library's model number, as text: converted where used;
                           // "65" issues NFC-e instead of SAT coupons
  std::string Dll;         // the SAT library
  std::string Dll2;        // used instead of Dll when not blank
  int32_t Empresa = 0;     // the company when the request names none (default 1)
  bool Impressao = false;  // print right after the issue ("S" only)
  std::string Impressora;  // blank: the system's default
  std::string Assinatura;  // the application signature, instead of the parameter row's
  std::string CNPJSoftwareHouse;
  std::string ServidorVendas;         // host whose share receives the coupons of company 19/2
  bool ReenviarVendaEnviada = false;  // "S": a recorded sale is sent to the device again
  bool Processo = true;               // the library runs in the worker process unless "N"
  int TempoLimite = 0;                // seconds per command; 0: the worker's default
  int TempoLimiteVenda = 0;           // seconds for the sale command; 0: the default
};

struct TConfigExtrato {  // [Extrato]: the receipt's footer
  std::string Site, Sistema;
};

struct TConfigServidor {  // [Servidor], read at start-up; 0 keeps the default
  int Porta = 9000;
  int MaxConexoes = 0, TempoOcioso = 0, TempoRequisicao = 0;
};

// [Compartilhamentos]: \\HOST\SHARE[\..] = local folder.
using TMapaCompartilhamentos = std::vector<std::pair<std::string, std::string>>;

struct TConfiguracao {
  std::filesystem::path ArquivoIni;  // the file read
  TConfigBanco Banco;
  TConfigSat Sat;
  TConfigExtrato Extrato;
  TConfigEmail Email;  // [Email] and [Suporte]
  TConfigNfce Nfce;
  journal::TConfigDiario Diario;
  TConfigServidor Servidor;
  update::UpdateSettings Atualizacao;
  TMapaCompartilhamentos Compartilhamentos;
};

// Reads every section of `ini`, the DudezeRuduz.ini of the working folder `pasta`;
// keys it lacks keep their defaults. [Sat] is read last and in the file's order of
// old: an Empresa that is no whole number raises EConvertError, the keys before it set.
void LerConfiguracao(const base::IniFile& ini, const std::filesystem::path& pasta,
                     TConfiguracao& config);

}  // namespace tarvik::model
