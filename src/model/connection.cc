#include "model/connection.h"

#include <soci/soci.h>

#include <stdexcept>

#include "base/ini_file.h"
#include "base/number_parse.h"
#include "base/text.h"
#include "db/database_error.h"
#include "db/session.h"

namespace tarvik::model {
namespace {

constexpr char kIniName[] = "DudezeRuduz.ini";
constexpr char kDatabaseSection[] = "Banco de Dados";
constexpr char kSatSection[] = "Sat";

}  // namespace

TConnection::TConnection() = default;
TConnection::~TConnection() = default;

std::string TConnection::Param(const std::string& name) const {
  return base::ValueOfName(params_, name);
}

void TConnection::SetParam(const std::string& name, const std::string& value) {
  for (auto line = params_.begin(); line != params_.end(); ++line) {
    if (!base::SameText(line->substr(0, line->find('=')), name)) continue;
    if (value.empty())
      params_.erase(line);
    else
      *line = name + "=" + value;
    return;
  }
  if (!value.empty()) params_.push_back(name + "=" + value);
}

void TConnection::Open() {
  chave_ = db::TChaveSessao{db::FirebirdDatabaseName(Param("Server"), Param("Port"),
                                                     Param("Database")),
                            Param("User_name"), Param("Password"), "UTF8"};
  if (chave_.DatabaseName.empty()) throw db::EDatabaseError("Banco de dados não informado");
  session_ = db::AbrirSessao(Pool, chave_);
}

void TConnection::Close() {
  if (session_) db::FecharSessao(Pool, chave_, std::move(session_));
}

soci::session& TConnection::Session() {
  if (!session_) throw db::EDatabaseError("Conexão com o banco não está aberta");
  return *session_;
}

std::string SetupConnection(TConnection& connection, TConfiguracao& config,
                            const std::filesystem::path& folder) {
  std::filesystem::path path = folder / kIniName;
  std::optional<base::IniFile> ini = base::IniFile::Load(path);
  if (!ini) return "Arquivo INI não encontrado: " + path.string();
  config.ArquivoIni = path;
  config.Ini = *ini;
  auto read = [&](const char* section, const char* key, const char* default_value) {
    return ini->ReadString(section, key, default_value);
  };
  try {
    for (const char* key : {"DriverID", "Database", "User_name", "Password"})
      connection.SetParam(key, read(kDatabaseSection, key, ""));
    connection.AppendParam("Port=" + read(kDatabaseSection, "Port", ""));
    connection.AppendParam("Server=" + read(kDatabaseSection, "Server", ""));
    config.iModelo = read(kSatSection, "Modelo", "");
    config.ssat2 = read(kSatSection, "Dll2", "");
    config.ssat = read(kSatSection, "Dll", "");
    config.icodEmpresa = base::StrToInt(read(kSatSection, "Empresa", "1"));
    config.bImpressao = read(kSatSection, "Impressao", "N") == "S";
    config.Imp = read(kSatSection, "Impressora", "");
    config.sAssinatura = read(kSatSection, "Assinatura", "");
  } catch (const std::exception& error) {
    return std::string("Erro ao configurar banco: ") + error.what();
  }
  return "OK";
}

std::unique_ptr<TConnection> Connect(TConfiguracao& config, const std::filesystem::path& folder,
                                     db::TPoolSessoes* pool) {
  auto connection = std::make_unique<TConnection>();
  connection->Pool = pool;
  SetupConnection(*connection, config, folder);
  connection->Open();
  return connection;
}

std::unique_ptr<TConnection> Connect(TConfiguracao& config) {
  return Connect(config, std::filesystem::current_path());
}

void Disconect(std::unique_ptr<TConnection>& connection) {
  if (!connection) return;
  try {
    if (connection->Connected()) connection->Close();
  } catch (const std::exception&) {
    // A session that broke is dropped, not given back.
  }
  connection.reset();
}

}  // namespace tarvik::model
