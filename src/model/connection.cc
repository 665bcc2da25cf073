/*
 * Holds a request's database connection as a list of "Name=Value" lines. SetupConnection fills the
 * list from DudezeRuduz.ini. Open builds the session key from it and opens a session, through Pool
 * when one is set. Connect runs both steps in that order. Close and CederSessao each leave the
 * connection without a session, after which Connected is false. Disconect closes and frees the
 * connection.
 */
#include "model/connection.h"

#include <soci/soci.h>

#include <stdexcept>

#include "base/ini_file.h"
#include "base/text.h"
#include "db/database_error.h"
#include "db/ib_database.h"
#include "db/session.h"

namespace tarvik::model {
namespace {

constexpr char kIniName[] = "DudezeRuduz.ini";

}  // namespace

TConnection::TConnection() = default;
TConnection::~TConnection() = default;

std::string TConnection::Param(const std::string& name) const {
  return base::ValueOfName(params_, name);
}

void TConnection::SetParam(const std::string& name, const std::string& value) {
  for (auto line = params_.begin(); line != params_.end(); ++line) {
    // The name is matched case-insensitively against the text before '=', or against the whole
    // line when it has none. Only the first match is replaced or removed.
    if (!base::SameText(line->substr(0, line->find('=')), name)) continue;
    if (value.empty())
      params_.erase(line);
    else
      *line = name + "=" + value;
    return;
  }
  // A new name goes at the end. An empty value for an absent name adds nothing.
  if (!value.empty()) params_.push_back(name + "=" + value);
}

void TConnection::Open() {
  // The data module's character set: its database can take this session over.
  chave_ =
      db::TChaveSessao{db::FirebirdDatabaseName(Param("Server"), Param("Port"), Param("Database")),
                       Param("User_name"), Param("Password"), db::kCharsetErp};
  // A blank database name fails here, before any session is attempted.
  if (chave_.DatabaseName.empty()) throw db::EDatabaseError("Banco de dados não informado");
  session_ = db::AbrirSessao(Pool, chave_);
}

void TConnection::Close() {
  // Moving the session out leaves session_ null, so Connected turns false after the close.
  if (session_) db::FecharSessao(Pool, chave_, std::move(session_));
}

// chave_ stays as it was; the moved-from session_ becomes null, so the connection reads as closed.
std::unique_ptr<db::TSessao> TConnection::CederSessao(db::TChaveSessao& chave) {
  chave = chave_;
  return std::move(session_);
}

soci::session& TConnection::Session() {
  if (!session_) throw db::EDatabaseError("Conexão com o banco não está aberta");
  return session_->Soci();
}

std::string SetupConnection(TConnection& connection, TConfiguracao& config,
                            const std::filesystem::path& folder) {
  std::filesystem::path path = folder / kIniName;
  std::optional<base::IniFile> ini = base::IniFile::Load(path);
  // Returns before any field of config or any parameter is set.
  if (!ini) return "Arquivo INI não encontrado: " + path.string();
  config.ArquivoIni = path;
  std::string resultado = "OK";
  try {
    LerConfiguracao(*ini, folder, config);
  } catch (const std::exception& error) {
    resultado = std::string("Erro ao configurar banco: ") + error.what();
  }
  const TConfigBanco& banco = config.Banco;
  // SetParam drops blank values, while Port and Server are appended even when blank, which yields
  // "Port=" and "Server=" lines.
  connection.SetParam("DriverID", banco.DriverID);
  connection.SetParam("Database", banco.Database);
  connection.SetParam("User_name", banco.User_name);
  connection.SetParam("Password", banco.Password);
  connection.AppendParam("Port=" + banco.Port);
  connection.AppendParam("Server=" + banco.Server);
  return resultado;
}

std::unique_ptr<TConnection> Connect(TConfiguracao& config, const std::filesystem::path& folder,
                                     db::TPoolSessoes* pool) {
  auto connection = std::make_unique<TConnection>();
  connection->Pool = pool;
  // The setup result is ignored. Any failure surfaces from Open, for example when the database
  // name ends up blank.
  SetupConnection(*connection, config, folder);
  connection->Open();
  return connection;
}

std::unique_ptr<TConnection> Connect(TConfiguracao& config) {
  return Connect(config, std::filesystem::current_path());
}

void Disconect(std::unique_ptr<TConnection>& connection) {
  if (!connection) return;
  // Errors from Close are swallowed, so the connection is freed in every case.
  try {
    if (connection->Connected()) connection->Close();
  } catch (const std::exception&) {
    // A session that broke is dropped, not given back.
  }
  connection.reset();
}

}  // namespace tarvik::model
