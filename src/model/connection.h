// The configuration file DudezeRuduz.ini and the database connection of a request.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "db/session_pool.h"
#include "model/configuracao.h"

namespace soci {
class session;
}

namespace tarvik::model {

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
  // Hands the open session over (null when closed) with the key it was opened by into
  // `chave`; the connection is closed after.
  std::unique_ptr<db::TSessao> CederSessao(db::TChaveSessao& chave);
  soci::session& Session();

  db::TPoolSessoes* Pool = nullptr;

 private:
  std::vector<std::string> params_;
  std::unique_ptr<db::TSessao> session_;
  db::TChaveSessao chave_;
};

// Reads `folder`/DudezeRuduz.ini into `config` (LerConfiguracao) and the connection's
// parameters. Returns "OK", "Arquivo INI não encontrado: " + path, or "Erro ao
// configurar banco: " + message when a value does not convert (values read before it
// stay set).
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
