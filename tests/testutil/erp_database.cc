/*
 * Opens the Firebird test database named by the environment in a data module; OpenSale and ExecSql
 * then work on that module's datasets within the transaction OpenErpModule started.
 */
#include "testutil/erp_database.h"

#include "db/session.h"
#include "model/connection.h"
#include "testutil/firebird.h"

namespace tarvik::testutil {

// nullopt whenever TestFirebird finds no host or database in the environment.
std::optional<ErpDatabase> TestErpDatabase() {
  std::optional<FirebirdServer> server = TestFirebird();
  if (!server) return std::nullopt;
  return ErpDatabase{db::FirebirdDatabaseName(server->Host, server->Port, server->Database),
                     server->User, server->Password};
}

std::unique_ptr<model::TDataModule1> OpenErpModule(const std::string& sAssinatura) {
  // value() throws when no server is configured, so tests call TARVIK_REQUIRE_ERP_DATABASE first.
  ErpDatabase database = TestErpDatabase().value();
  model::TConfiguracao config;
  config.Sat.Assinatura = sAssinatura;
  auto module = std::make_unique<model::TDataModule1>(config);
  module->IBD_Ludra.DatabaseName = database.name;
  module->IBD_Ludra.Params = {"user_name=" + database.user, "password=" + database.password};
  module->IBD_Ludra.Open();
  module->IBT_Ludra.StartTransaction();
  return module;
}

void OpenSale(model::TDataModule1& module, int codigo) {
  // Totals, items and sale are closed before CODIGO is set, then reopened in the opposite order,
  // sale first.
  module.IBQ_Total.Close();
  module.IBDS_Movit.Close();
  module.IBDS_Movto.Close();
  module.IBDS_Movto.ParamByName("CODIGO").SetAsInteger(codigo);
  module.IBDS_Movto.Open();
  module.IBDS_Movit.Open();
  module.IBQ_Total.Open();
}

void ExecSql(model::TDataModule1& module, const std::string& sql) {
  module.IBQ_PesqAux.SetSQL({sql});
  module.IBQ_PesqAux.ExecSQL();
}

}  // namespace tarvik::testutil
