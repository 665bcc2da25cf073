/*
 * Builds the working environment of TSat. The constructor connects using the configuration,
 * CriarDataModule creates the data module and points TSat's public dataset and component pointers
 * into it, and AbrirVenda opens the database, company, parameters and sale in that module.
 * AjustaPdvSat then configures the SAT component from the configuration and the current company
 * row, and Autoridade wraps that component on first use. Because the authority is built over the
 * module's SAT component, the destructor, CriarDataModule and LiberarDataModule each reset it
 * before freeing the module. The expected order is CriarDataModule, then AbrirVenda, then
 * AjustaPdvSat or Autoridade.
 */
#include "model/sat.h"

#include <optional>

#include "base/exceptions.h"
#include "base/ini_file.h"
#include "base/number_parse.h"
#include "base/text.h"
#include "cfe/conversao.h"
#include "db/session.h"
#include "model/autoridade.h"
#include "model/calcula_impostos.h"
#include "model/data_module.h"
#include "model/local_cupons.h"
#include "model/sale_mapping.h"
#include "platform/computer_name.h"
#include "sat/pdv_sat.h"

namespace tarvik::model {
// config_ is declared before connection_, so it already exists when Connect receives it; the
// sessions are read from the member ambiente_, because the parameter has been moved from by then.
TSat::TSat(const std::filesystem::path& folder, TAmbiente ambiente)
    : folder_(folder),
      ambiente_(std::move(ambiente)),
      connection_(Connect(config_, folder, ambiente_.Sessoes)) {}

// The authority goes first because it was built on the module's SAT component, and the module goes
// before the connection, as the header's member order also requires.
TSat::~TSat() {
  autoridade_.reset();
  data_module_.reset();
  Disconect(connection_);
}

TDataModule1& TSat::CriarDataModule() {
  // The old authority and module are freed first, since the authority refers to the old module's
  // SAT component.
  autoridade_.reset();
  data_module_.reset();
  data_module_ = std::make_unique<TDataModule1>(config_);
  TDataModule1& dm = *data_module_;
  dm.IBD_Ludra.Pool = ambiente_.Sessoes;
  // These raw pointers are how the other methods reach the module; they stay usable until
  // LiberarDataModule or the next CriarDataModule.
  DataModule1 = &dm;
  IBDS_Movto = &dm.IBDS_Movto;
  IBDS_Movit = &dm.IBDS_Movit;
  IBDS_Parametros = &dm.IBDS_Parametros;
  IBQ_Total = &dm.IBQ_Total;
  IBQ_Empresa = &dm.IBQ_Empresa;
  IBQ_PesqAux = &dm.IBQ_PesqAux;
  PdvSat1 = &dm.PdvSAT1;
  PdvIBPTax1 = &dm.PdvIBPTax1;
  PdvSATExtrato1 = &dm.PdvSATExtrato1;
  return dm;
}

void TSat::LiberarDataModule() {
  // The pointers are cleared before the objects they point into are freed.
  IBDS_Movto = IBDS_Movit = IBDS_Parametros = IBQ_Total = IBQ_Empresa = IBQ_PesqAux = nullptr;
  DataModule1 = nullptr;
  PdvSat1 = nullptr;
  PdvIBPTax1 = nullptr;
  PdvSATExtrato1 = nullptr;
  autoridade_.reset();
  data_module_.reset();
}

const TLocalCupons& TSat::LocalCupons() {
  // Built once per TSat and kept for later calls.
  if (!locais_) locais_ = std::make_unique<TLocalCupons>(config_);
  return *locais_;
}

TAutoridade& TSat::Autoridade() {
  // Dereferences PdvSat1, so CriarDataModule must have run; a factory in the environment takes the
  // place of the SAT-backed authority.
  if (!autoridade_)
    autoridade_ = ambiente_.Autoridade ? ambiente_.Autoridade(*PdvSat1)
                                       : std::make_unique<TAutoridadeSat>(*PdvSat1);
  return *autoridade_;
}

void TSat::AbrirVenda(const TPedido& pedido) {
  pedido_ = pedido;
  TDataModule1& dm = *DataModule1;
  // The database is closed before its name and credentials are changed, so Open uses the new
  // settings.
  dm.IBD_Ludra.Close();
  dm.IBD_Ludra.DatabaseName =
      db::FirebirdDatabaseName(connection_->Param("Server"), "", connection_->Param("DataBase"));
  dm.IBD_Ludra.Params = {"user_name=" + connection_->Param("User_Name"),
                         "password=" + connection_->Param("Password")};
  // The session the constructor tested serves the sale when it is the same database.
  db::TChaveSessao chave;
  // chave identifies the session handed over, so Open can reuse the one the constructor tested.
  std::unique_ptr<db::TSessao> sessao = connection_->CederSessao(chave);
  dm.IBD_Ludra.Open(std::move(sessao), chave);
  dm.IBT_Ludra.StartTransaction();

  // Company and parameters are opened only once per module, so a second AbrirVenda keeps the first
  // company.
  if (!dm.IBQ_Empresa.Active()) {
    int32_t codigo = config_.Sat.Empresa;
    if (!base::Trim(pedido.Empresa).empty()) codigo = base::StrToInt(pedido.Empresa);
    dm.IBQ_Empresa.Open();
    dm.IBQ_Empresa.Locate("CODIGO", codigo);
  }
  if (!dm.IBDS_Parametros.Active()) dm.IBDS_Parametros.Open();

  // The sale's datasets are closed in the reverse of the order they are reopened, with the sale's
  // CODIGO set in between, so items and totals read the new sale.
  dm.IBQ_Total.Close();
  dm.IBDS_Movit.Close();
  dm.IBDS_Movto.Close();
  dm.IBDS_Movto.ParamByName("CODIGO").SetAsInteger(pedido.Codmov);
  dm.IBDS_Movto.Open();
  dm.IBDS_Movit.Open();
  dm.IBQ_Total.Open();
}

void AjustarBibliotecaSat(sat::TPdvSAT& sat, const TConfiguracao& config) {
  // The model is kept in one byte; the number is its position among the bindings.
  const int modelo = base::StrToInt(config.Sat.Modelo);
  // Modelo "65" becomes byte 65, whose value is used as the enumerator unchanged.
  sat.SetModelo(static_cast<sat::TPdvSATModelo>(static_cast<uint8_t>(modelo)));
  // Dll2 takes precedence whenever it is not blank after trimming.
  sat.SetNomeDLL(base::Trim(config.Sat.Dll2).empty() ? config.Sat.Dll : config.Sat.Dll2);
  // The library runs in a supervised worker process unless [Sat] Processo is "N"; a
  // limit that is not a positive whole number keeps its default.
  sat.SetProcessoSeparado(config.Sat.Processo);
  sat.ConfigProcesso().TempoLimite = config.Sat.TempoLimite;
  sat.ConfigProcesso().TempoLimiteVenda = config.Sat.TempoLimiteVenda;
}

void TSat::AjustaPdvSat() {
  // Needs the company row made current by AbrirVenda, since the registration numbers and regime
  // below are read from it.
  AjustarBibliotecaSat(*PdvSat1, config_);
  PdvSat1->ArqLOG = (folder_ / "PdvSAT.log").string();

  sat::TPdvSATConfig& c = PdvSat1->Config();
  // The cash register number and the production environment are fixed here, not read from the
  // configuration.
  c.ide_numeroCaixa = 1;
  c.ide_tpAmb = cfe::taProducao;
  c.ide_CNPJ = config_.Sat.CNPJSoftwareHouse;
  // Any punctuation stored with the registration numbers is dropped, keeping only digits.
  c.emit_CNPJ = Somente_Numeros(IBQ_Empresa->FieldByName("CNPJ").AsString());
  c.emit_IE = Somente_Numeros(IBQ_Empresa->FieldByName("INSC_EST").AsString());
  c.emit_IM = Somente_Numeros(IBQ_Empresa->FieldByName("INSC_MUN").AsString());
  // Only an exact "S" selects the Simples Nacional regime.
  c.emit_cRegTrib = SimplesNacional(IBQ_Empresa->FieldByName("FLG_SIMPLES").AsString())
                        ? cfe::RTSimplesNacional
                        : cfe::RTRegimeNormal;
  c.emit_cRegTribISSQN = cfe::RTISSNenhum;
  c.emit_indRatISSQN = cfe::irNao;
  c.PaginaDeCodigo = 0;
  c.SetEhUTF8(false);
  c.infCFe_versaoDadosEnt = 0.07;
  // Both issued and cancelled coupons are saved to files.
  PdvSat1->ConfigArquivos().SalvarCFe = true;
  PdvSat1->ConfigArquivos().SalvarCFeCanc = true;
}

bool TSat::CalculaImpostos(int32_t MOVTO_Codigo, base::Currency& TotalValor,
                           base::Currency& TotalImposto, double& PercentualImposto,
                           std::string& MensagemSaida) {
  // Passes the working folder and the environment's tables, so the IBPT table is looked up there.
  return model::CalculaImpostos(*DataModule1, MOVTO_Codigo, folder_, TotalValor, TotalImposto,
                                PercentualImposto, MensagemSaida, ambiente_.TabelasIBPT);
}

std::string TSat::Somente_Numeros(std::string_view svalor) { return base::Somente_Numeros(svalor); }

std::string TSat::SysComputerName() { return platform::ComputerName(); }

}  // namespace tarvik::model
