#include "model/connection.h"

#include <soci/firebird/soci-firebird.h>
#include <soci/soci.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <stdexcept>

#include "base/ini_file.h"
#include "model/database_error.h"
#include "model/firebird_connect_string.h"

namespace tarvik::model {
namespace {

constexpr char kIniName[] = "DudezeRuduz.ini";
constexpr char kDatabaseSection[] = "Banco de Dados";
constexpr char kSatSection[] = "Sat";

std::string name_of(const std::string& line) { return line.substr(0, line.find('=')); }

bool same_name(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// A decimal 32-bit integer, optionally signed, leading blanks allowed.
int32_t to_int32(const std::string& text) {
  const char* begin = text.c_str();
  char* end = nullptr;
  errno = 0;
  long value = std::strtol(begin, &end, 10);
  bool digits = end != begin && std::isdigit(static_cast<unsigned char>(end[-1]));
  if (!digits || *end != '\0' || errno == ERANGE || value < INT32_MIN || value > INT32_MAX)
    throw std::invalid_argument("'" + text + "' não é um valor inteiro válido");
  return static_cast<int32_t>(value);
}

}  // namespace

TConnection::TConnection() = default;
TConnection::~TConnection() = default;

std::string TConnection::Param(const std::string& name) const {
  for (const std::string& line : params_)
    if (same_name(name_of(line), name)) return line.substr(name.size() + 1);
  return "";
}

void TConnection::SetParam(const std::string& name, const std::string& value) {
  for (auto line = params_.begin(); line != params_.end(); ++line) {
    if (!same_name(name_of(*line), name)) continue;
    if (value.empty())
      params_.erase(line);
    else
      *line = name + "=" + value;
    return;
  }
  if (!value.empty()) params_.push_back(name + "=" + value);
}

void TConnection::Open() {
  session_ = OpenFirebirdSession(Param("Server"), Param("Port"), Param("Database"),
                                 Param("User_name"), Param("Password"));
}

void TConnection::Close() { session_.reset(); }

soci::session& TConnection::Session() {
  if (!session_) throw EDatabaseError("Conexão com o banco não está aberta");
  return *session_;
}

std::string FirebirdDatabaseName(const std::string& server, const std::string& port,
                                 const std::string& database) {
  if (server.empty()) return database;
  return server + (port.empty() ? "" : "/" + port) + ":" + database;
}

std::unique_ptr<soci::session> OpenFirebirdSession(const std::string& server,
                                                   const std::string& port,
                                                   const std::string& database,
                                                   const std::string& user,
                                                   const std::string& password) {
  std::string service = FirebirdDatabaseName(server, port, database);
  if (service.empty()) throw EDatabaseError("Banco de dados não informado");
  std::string connect = FirebirdConnectString(service, user, password, "UTF8");
  try {
    return std::make_unique<soci::session>(*soci::factory_firebird(), connect);
  } catch (const soci::soci_error& error) {
    throw EDatabaseError(error.get_error_message());
  }
}

std::string SetupConnection(TConnection& connection, TConfiguracao& config,
                            const std::filesystem::path& folder) {
  std::filesystem::path path = folder / kIniName;
  std::optional<base::IniFile> ini = base::IniFile::Load(path);
  if (!ini) return "Arquivo INI não encontrado: " + path.string();
  config.ArquivoIni = path;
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
    config.icodEmpresa = to_int32(read(kSatSection, "Empresa", "1"));
    config.bImpressao = read(kSatSection, "Impressao", "N") == "S";
    config.Imp = read(kSatSection, "Impressora", "");
    config.sAssinatura = read(kSatSection, "Assinatura", "");
  } catch (const std::exception& error) {
    return std::string("Erro ao configurar banco: ") + error.what();
  }
  return "OK";
}

std::unique_ptr<TConnection> Connect(TConfiguracao& config, const std::filesystem::path& folder) {
  auto connection = std::make_unique<TConnection>();
  SetupConnection(*connection, config, folder);
  connection->Open();
  return connection;
}

std::unique_ptr<TConnection> Connect(TConfiguracao& config) {
  return Connect(config, std::filesystem::current_path());
}

void Disconect(std::unique_ptr<TConnection>& connection) {
  if (!connection) return;
  if (connection->Connected()) connection->Close();
  connection.reset();
}

}  // namespace tarvik::model
