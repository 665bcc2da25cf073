// TSat, the worker of one coupon request. Creating it opens the request's database
// connection from DudezeRuduz.ini; destroying it closes the connection. Its steps work
// on the request's data module: AjustaPdvSat sets up the SAT component, GerarSat turns
// the open sale into the sale XML (mVendaEnviar), with the approximate tax of
// CalculaImpostos.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "base/currency.h"
#include "model/connection.h"

namespace tarvik::ibpt {
class TPdvIBPTax;
}
namespace tarvik::sat {
class TPdvSAT;
}

namespace tarvik::model {

class TDataModule1;
class TDataSet;

class TSat {
 public:
  // Reads `folder`/DudezeRuduz.ini and opens the database; raises when it cannot. The
  // folder is the working folder of the request: the SAT log "PdvSAT.log" and the
  // table "IBPTax/IBPTax.csv" are found there too.
  explicit TSat(const std::filesystem::path& folder);
  ~TSat();
  TSat(const TSat&) = delete;
  TSat& operator=(const TSat&) = delete;

  const TConfiguracao& Config() const { return config_; }
  TConnection& Connection() { return *connection_; }
  const std::filesystem::path& Pasta() const { return folder_; }

  int32_t CODMOV = 0;       // the sale, MOVTO.CODIGO
  std::string COD_EMPRESA;  // the company code as the request gave it

  // Points the references below at the data module's datasets and components and
  // links the SAT component's device-data events to the module.
  void ReferenciarDataModule(TDataModule1& data_module, sat::TPdvSAT& pdv_sat);

  // Opens the data module as the issue workflow does before its steps: its database on
  // the configured server (default port) with a transaction, the company COD_EMPRESA
  // (blank: [Sat] Empresa; EConvertError when it is no whole number; a code without row
  // leaves the first company current), the parameter row, and the sale CODMOV with its
  // items and totals. Database errors pass on.
  void AbrirVenda(TDataModule1& data_module);

  // The data module's datasets and components (not owned).
  TDataSet* IBDS_Movto = nullptr;
  TDataSet* IBDS_Movit = nullptr;
  TDataSet* IBDS_Parametros = nullptr;
  TDataSet* IBQ_Total = nullptr;
  TDataSet* IBQ_Empresa = nullptr;
  TDataSet* IBQ_PesqAux = nullptr;
  TDataModule1* DataModule1 = nullptr;
  sat::TPdvSAT* PdvSat1 = nullptr;
  ibpt::TPdvIBPTax* PdvIBPTax1 = nullptr;

  // The sale XML to send, written by GerarSat.
  std::string mVendaEnviar;

  // Sets the SAT component up from DudezeRuduz.ini and the current company row: model
  // (EConvertError when [Sat] Modelo is no whole number), library, log, identification,
  // the company's registration numbers and regime, code page, layout, file saving.
  void AjustaPdvSat();

  // Builds the coupon of the open sale in the SAT component (starting it) and writes
  // its sale XML into mVendaEnviar. Errors pass on; mVendaEnviar then stays as it was.
  // The result is always false.
  bool GerarSat(int32_t CODMOV);

  // The approximate tax of sale MOVTO_Codigo from the IBPT table of the working folder
  // (model::CalculaImpostos on the data module, calcula_impostos.h).
  bool CalculaImpostos(int32_t MOVTO_Codigo, base::Currency& TotalValor,
                       base::Currency& TotalImposto, double& PercentualImposto,
                       std::string& MensagemSaida);

  // The digits "0" to "9" of a text, in order.
  static std::string Somente_Numeros(std::string_view svalor);
  // The computer's NetBIOS name.
  static std::string SysComputerName();

 private:
  std::filesystem::path folder_;
  TConfiguracao config_;
  std::unique_ptr<TConnection> connection_;
};

}  // namespace tarvik::model
