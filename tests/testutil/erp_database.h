// The test ERP database on the Firebird server that tests/scripts/firebird-server.sh
// starts (TARVIK_FB_* variables), and data modules opened on it.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "model/data_module.h"
#include "testutil/paths.h"

namespace tarvik::testutil {

struct ErpDatabase {
  std::string name;  // host/port:path
  std::string user;
  std::string password;
};

// The database given by the environment; nullopt when the tests run without a server.
std::optional<ErpDatabase> TestErpDatabase();

// A data module on the test database, open and in a transaction, as the workflows
// leave it before their steps.
std::unique_ptr<model::TDataModule1> OpenErpModule(const std::string& sAssinatura = "");

// Closes and reopens the sale, its items and its totals for `codigo`, as the workflows do.
void OpenSale(model::TDataModule1& module, int codigo);

// Runs one statement through the module's auxiliary query.
void ExecSql(model::TDataModule1& module, const std::string& sql);

}  // namespace tarvik::testutil

// Skips the test when no server is given; fails instead under CI.
#define TARVIK_REQUIRE_ERP_DATABASE()                               \
  TARVIK_REQUIRE(::tarvik::testutil::TestErpDatabase().has_value(), \
                 "Firebird server "                                 \
                 "(TARVIK_FB_*)")
