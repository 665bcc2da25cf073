// The configuration file DudezeRuduz.ini and the database connection of a request.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/ini_file.h"
#include "db/session_pool.h"

namespace soci {
class session;
}

namespace tarvik::model {

// The values DudezeRuduz.ini gives one request. Each request reads its own copy, so
// concurrent requests never see each other's values.
struct TConfiguracao {
  std::string iModelo;      // [Sat] Modelo: SAT library model number, as text
  std::string ssat2;        // [Sat] Dll2: alternative SAT library path
  std::string ssat;         // [Sat] Dll: SAT library path
  int32_t icodEmpresa = 0;  // [Sat] Empresa: company code when the request names none
  bool bImpressao = false;  // [Sat] Impressao: print right after issuing ("S" only)
  std::string Imp;          // [Sat] Impressora: printer name
  std::string sAssinatura;  // [Sat] Assinatura: signature of the commercial application
  std::filesystem::path ArquivoIni;  // the file read
  base::IniFile Ini;                 // all of it, for the keys other steps read
};

// A database connection: a parameter list of "Name=Value" lines and an open state.
class TConnection {
 public:
  TConnection();
  ~TConnection();
  TConnection(const TConnection&) = delete;
  TConnection& operator=(const TConnection&) = delete;

  const std::vector<std::string>& Params() const { return params_; }
  // The value of the first line named `name` ("" when none), as a parameter list's Values.
  std::string Param(const std::string& name) const;
  // Sets a named line; an empty value removes it, as a parameter list's Values does.
  void SetParam(const std::string& name, const std::string& value);
  void AppendParam(const std::string& line) { params_.push_back(line); }

  // Opens the Firebird database the parameters name (a session of Pool, if any); raises
  // EDatabaseError when it cannot be reached or refuses the login.
  void Open();
  void Close();
  bool Connected() const { return session_ != nullptr; }
  soci::session& Session();

  db::TPoolSessoes* Pool = nullptr;

 private:
  std::vector<std::string> params_;
  std::unique_ptr<soci::session> session_;
  db::TChaveSessao chave_;
};

// Reads `folder`/DudezeRuduz.ini into the connection's parameters and `config`.
// Returns "OK", "Arquivo INI não encontrado: " + path, or "Erro ao configurar banco: "
// + message when a value does not convert (values read before it stay set).
std::string SetupConnection(TConnection& connection, TConfiguracao& config,
                            const std::filesystem::path& folder);

// Builds a connection from the INI of the working directory and opens it, whatever
// SetupConnection answered; the open error passes to the caller.
std::unique_ptr<TConnection> Connect(TConfiguracao& config);
std::unique_ptr<TConnection> Connect(TConfiguracao& config, const std::filesystem::path& folder,
                                     db::TPoolSessoes* pool = nullptr);

// Closes the connection when open and frees it.
void Disconect(std::unique_ptr<TConnection>& connection);

}  // namespace tarvik::model
