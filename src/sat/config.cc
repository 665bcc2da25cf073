#include "sat/config.h"

#include <filesystem>

#include "base/text.h"
#include "platform/executable_path.h"
#include "sat/erro.h"
#include "sat/pdv_sat.h"

namespace tarvik::sat {
namespace {

constexpr char kDelim = '/';

TPdvSAT* RequireOwner(TPdvSAT* owner) {
  if (!owner) throw EPdvSATErro("Dono de TPdvSATConfig deve ser TPdvSAT");
  return owner;
}

std::string WithoutTrailingDelimiter(std::string path) {
  while (path.size() > 1 && path.back() == kDelim) path.pop_back();
  return path;
}

// `path` + a delimiter unless it already ends in one.
std::string WithDelimiter(std::string path) {
  if (path.empty() || path.back() != kDelim) path += kDelim;
  return path;
}

std::string Pasta(std::string& pasta, const char* padrao) {
  if (pasta.empty())
    pasta = WithDelimiter(platform::ExecutablePath().parent_path().string()) + padrao;
  return pasta;
}

}  // namespace

TPdvSATConfig::TPdvSATConfig(TPdvSAT* owner) : owner_(RequireOwner(owner)) { Clear(); }

void TPdvSATConfig::Clear() {
  emit_CNPJ.clear();
  emit_cRegTrib = cfe::RTSimplesNacional;
  emit_cRegTribISSQN = cfe::RTISSMicroempresaMunicipal;
  emit_IE.clear();
  emit_IM.clear();
  emit_indRatISSQN = cfe::irSim;
  ide_CNPJ.clear();
  ide_numeroCaixa = 0;
  infCFe_versaoDadosEnt = 0.07;
  ide_tpAmb = cfe::taHomologacao;
  ArqSchema.clear();
  XmlSignLib = 0;
}

void TPdvSATConfig::SetEhUTF8(bool value) {
  if (value)
    PaginaDeCodigo = 65001;
  else if (PaginaDeCodigo == 65001)
    PaginaDeCodigo = 0;
}

TPdvSATConfigArquivos::TPdvSATConfigArquivos(TPdvSAT* owner) : owner_(RequireOwner(owner)) {}

std::string TPdvSATConfigArquivos::PastaCFeVenda() { return Pasta(pasta_cfe_venda_, "Vendas"); }
std::string TPdvSATConfigArquivos::PastaCFeCancelamento() {
  return Pasta(pasta_cfe_cancelamento_, "Cancelamentos");
}
std::string TPdvSATConfigArquivos::PastaEnvio() { return Pasta(pasta_envio_, "Enviado"); }

void TPdvSATConfigArquivos::SetPastaCFeVenda(const std::string& value) {
  pasta_cfe_venda_ = WithoutTrailingDelimiter(value);
}
void TPdvSATConfigArquivos::SetPastaCFeCancelamento(const std::string& value) {
  pasta_cfe_cancelamento_ = WithoutTrailingDelimiter(value);
}
void TPdvSATConfigArquivos::SetPastaEnvio(const std::string& value) {
  pasta_envio_ = WithoutTrailingDelimiter(value);
}

void TPdvSATConfigArquivos::SetSepararPorMes(bool value) {
  separar_por_mes_ = value;
  if (!value) separar_por_dia_ = false;
}

void TPdvSATConfigArquivos::SetSepararPorDia(bool value) {
  separar_por_dia_ = value;
  if (value) separar_por_mes_ = true;
}

std::string TPdvSATConfigArquivos::CalcPath(const std::string& APath, const std::string& CNPJ,
                                            base::TDateTime Data) {
  std::string dir = APath.empty() ? PastaCFeVenda() : APath;
  std::string cnpj = CNPJ;
  if (SepararPorCNPJ) {
    cnpj = base::Somente_Numeros(CNPJ);
    if (cnpj.empty()) cnpj = base::Somente_Numeros(owner_->Config().emit_CNPJ);
    if (!cnpj.empty()) dir = WithDelimiter(dir) + cnpj;
  }
  if (SepararPorModelo) dir = WithDelimiter(dir) + owner_->GetNomeModeloCFe();
  if (SepararPorAno || SepararPorMes() || SepararPorDia()) {
    if (Data == 0) Data = base::Now();
    std::string year = base::FormatDateTime("yyyy", Data);
    std::string month = base::FormatDateTime("mm", Data);
    if (SepararPorAno) dir = WithDelimiter(dir) + year;
    if (SepararPorMes()) {
      dir = WithDelimiter(dir) + (SepararPorAno ? month : year + month);
      if (SepararPorDia()) dir = WithDelimiter(dir) + base::FormatDateTime("dd", Data);
    }
  }
  if (owner_->OnCalcPath) owner_->OnCalcPath(dir, cnpj, Data);
  return WithDelimiter(dir);
}

}  // namespace tarvik::sat
