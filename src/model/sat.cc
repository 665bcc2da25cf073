#include "model/sat.h"

#include <optional>

#include "base/exceptions.h"
#include "base/number_parse.h"
#include "base/text.h"
#include "cfe/conversao.h"
#include "model/calcula_impostos.h"
#include "model/data_module.h"
#include "base/ini_file.h"
#include "model/sale_mapping.h"
#include "platform/computer_name.h"
#include "sat/pdv_sat.h"

namespace tarvik::model {
namespace {

// A whole number as StrToInt reads it; EConvertError otherwise.
int InteiroDe(const std::string& texto) {
  const std::optional<int> valor = base::ParseInt(texto);
  if (!valor) throw base::EConvertError("'" + texto + "' não é um valor inteiro válido");
  return *valor;
}

}  // namespace

TSat::TSat(const std::filesystem::path& folder)
    : folder_(folder), connection_(Connect(config_, folder)) {}

TSat::~TSat() { Disconect(connection_); }

void TSat::ReferenciarDataModule(TDataModule1& data_module, sat::TPdvSAT& pdv_sat) {
  DataModule1 = &data_module;
  IBDS_Movto = &data_module.IBDS_Movto;
  IBDS_Movit = &data_module.IBDS_Movit;
  IBDS_Parametros = &data_module.IBDS_Parametros;
  IBQ_Total = &data_module.IBQ_Total;
  IBQ_Empresa = &data_module.IBQ_Empresa;
  IBQ_PesqAux = &data_module.IBQ_PesqAux;
  PdvIBPTax1 = &data_module.PdvIBPTax1;
  PdvSat1 = &pdv_sat;
  PdvSat1->OnGetcodigoDeAtivacao = [&data_module](std::string& chave) {
    chave = data_module.PdvSAT1GetcodigoDeAtivacao();
  };
  PdvSat1->OnGetsignAC = [&data_module](std::string& chave) {
    chave = data_module.PdvSAT1GetsignAC();
  };
}

void TSat::AbrirVenda(TDataModule1& dm) {
  dm.IBD_Ludra.Close();
  dm.IBD_Ludra.DatabaseName =
      FirebirdDatabaseName(connection_->Param("Server"), "", connection_->Param("DataBase"));
  dm.IBD_Ludra.Params = {"user_name=" + connection_->Param("User_Name"),
                         "password=" + connection_->Param("Password")};
  dm.IBD_Ludra.Open();
  dm.IBT_Ludra.StartTransaction();

  if (!dm.IBQ_Empresa.Active()) {
    int32_t empresa = config_.icodEmpresa;
    if (!base::Trim(COD_EMPRESA).empty()) empresa = InteiroDe(COD_EMPRESA);
    dm.IBQ_Empresa.Open();
    dm.IBQ_Empresa.Locate("CODIGO", empresa);
  }
  if (!dm.IBDS_Parametros.Active()) dm.IBDS_Parametros.Open();

  dm.IBQ_Total.Close();
  dm.IBDS_Movit.Close();
  dm.IBDS_Movto.Close();
  dm.IBDS_Movto.ParamByName("CODIGO").SetAsInteger(CODMOV);
  dm.IBDS_Movto.Open();
  dm.IBDS_Movit.Open();
  dm.IBQ_Total.Open();
}

void TSat::AjustaPdvSat() {
  // The model is kept in one byte; the number is its position among the bindings.
  const int modelo = InteiroDe(config_.iModelo);
  PdvSat1->SetModelo(static_cast<sat::TPdvSATModelo>(static_cast<uint8_t>(modelo)));
  PdvSat1->ArqLOG = (folder_ / "PdvSAT.log").string();
  PdvSat1->SetNomeDLL(base::Trim(config_.ssat2).empty() ? config_.ssat : config_.ssat2);

  sat::TPdvSATConfig& c = PdvSat1->Config();
  c.ide_numeroCaixa = 1;
  c.ide_tpAmb = cfe::taProducao;
  const std::optional<base::IniFile> ini = base::IniFile::Load(config_.ArquivoIni);
  c.ide_CNPJ = ini ? ini->ReadString("Sat", "CNPJSoftwareHouse", "") : "";
  c.emit_CNPJ = Somente_Numeros(IBQ_Empresa->FieldByName("CNPJ").AsString());
  c.emit_IE = Somente_Numeros(IBQ_Empresa->FieldByName("INSC_EST").AsString());
  c.emit_IM = Somente_Numeros(IBQ_Empresa->FieldByName("INSC_MUN").AsString());
  c.emit_cRegTrib = SimplesNacional(IBQ_Empresa->FieldByName("FLG_SIMPLES").AsString())
                        ? cfe::RTSimplesNacional
                        : cfe::RTRegimeNormal;
  c.emit_cRegTribISSQN = cfe::RTISSNenhum;
  c.emit_indRatISSQN = cfe::irNao;
  c.PaginaDeCodigo = 0;
  c.SetEhUTF8(false);
  c.infCFe_versaoDadosEnt = 0.07;
  PdvSat1->ConfigArquivos().SalvarCFe = true;
}

bool TSat::CalculaImpostos(int32_t MOVTO_Codigo, base::Currency& TotalValor,
                           base::Currency& TotalImposto, double& PercentualImposto,
                           std::string& MensagemSaida) {
  return model::CalculaImpostos(*DataModule1, MOVTO_Codigo, folder_, TotalValor, TotalImposto,
                                PercentualImposto, MensagemSaida);
}

std::string TSat::Somente_Numeros(std::string_view svalor) { return base::Somente_Numeros(svalor); }

std::string TSat::SysComputerName() { return platform::ComputerName(); }

}  // namespace tarvik::model
