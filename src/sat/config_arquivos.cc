/*
 * Works out where coupon files go. Stored folders lose any trailing delimiter, and an empty one
 * falls back to a named folder beside the executable. CalcPath stacks optional CNPJ, model, year,
 * month and day folders under a base folder. The setters keep day tied to month, so CalcPath only
 * tests day inside the month branch. Each delimiter added follows the separator the path already
 * uses.
 */
#include "sat/config_arquivos.h"

#include <filesystem>

#include "base/text.h"
#include "platform/executable_path.h"

namespace tarvik::sat {
namespace {

// Windows takes '\\' and '/' alike; elsewhere only '/' separates folders.
constexpr char kSistema = static_cast<char>(std::filesystem::path::preferred_separator);

bool IsDelimiter(char c) { return c == '/' || c == kSistema; }

// The separator `path` already uses (its last one), so that the folders added to it read
// as it does; the system's own when it has none.
char DelimiterOf(const std::string& path) {
  // Only on Windows is '\\' searched as well, so a path written with '\\' goes on getting '\\'.
  const size_t last = path.find_last_of(kSistema == '/' ? "/" : "/\\");
  return last == std::string::npos ? kSistema : path[last];
}

std::string WithoutTrailingDelimiter(std::string path) {
  while (path.size() > 1 && IsDelimiter(path.back())) path.pop_back();
  return path;
}

// `path` + a delimiter unless it already ends in one.
std::string WithDelimiter(std::string path) {
  // An empty path has no separator to copy, so it gets the system's own.
  if (path.empty() || !IsDelimiter(path.back())) path += DelimiterOf(path);
  return path;
}

std::string Pasta(const std::string& pasta, const char* padrao) {
  if (!pasta.empty()) return pasta;
  // The default is the executable's folder plus the name, for example "/opt/app" gives
  // "/opt/app/Vendas".
  return WithDelimiter(platform::ExecutablePath().parent_path().string()) + padrao;
}

}  // namespace

std::string TPdvSATConfigArquivos::PastaCFeVenda() const {
  return Pasta(pasta_cfe_venda_, "Vendas");
}
std::string TPdvSATConfigArquivos::PastaCFeCancelamento() const {
  return Pasta(pasta_cfe_cancelamento_, "Cancelamentos");
}
std::string TPdvSATConfigArquivos::PastaEnvio() const { return Pasta(pasta_envio_, "Enviado"); }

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
  // Clearing month also clears day, so day never stands without month.
  if (!value) separar_por_dia_ = false;
}

void TPdvSATConfigArquivos::SetSepararPorDia(bool value) {
  separar_por_dia_ = value;
  // Setting day forces month on, for the same reason.
  if (value) separar_por_mes_ = true;
}

std::string TPdvSATConfigArquivos::CalcPath(const std::string& APath, const std::string& CNPJ,
                                            base::TDateTime Data, const std::string& CNPJPadrao,
                                            const std::string& NomeModelo,
                                            const TPdvSATCalcPathEvent& OnCalcPath) const {
  std::string dir = APath.empty() ? PastaCFeVenda() : APath;
  std::string cnpj = CNPJ;
  if (SepararPorCNPJ) {
    // Only the digits name the folder, so "11.222.333/0001-81" gives "11222333000181". When
    // neither CNPJ has digits, this level is skipped.
    cnpj = base::Somente_Numeros(CNPJ);
    if (cnpj.empty()) cnpj = base::Somente_Numeros(CNPJPadrao);
    if (!cnpj.empty()) dir = WithDelimiter(dir) + cnpj;
  }
  if (SepararPorModelo) dir = WithDelimiter(dir) + NomeModelo;
  if (SepararPorAno || SepararPorMes() || SepararPorDia()) {
    // A zero date means now, so the dated folders follow the clock.
    if (Data == 0) Data = base::Now();
    std::string year = base::FormatDateTime("yyyy", Data);
    std::string month = base::FormatDateTime("mm", Data);
    if (SepararPorAno) dir = WithDelimiter(dir) + year;
    if (SepararPorMes()) {
      // Without a year folder, the month folder carries the year: 5 Dec 2024 gives "202412", and
      // with the year folder it gives "2024/12".
      dir = WithDelimiter(dir) + (SepararPorAno ? month : year + month);
      if (SepararPorDia()) dir = WithDelimiter(dir) + base::FormatDateTime("dd", Data);
    }
  }
  // The event sees the folder before its trailing delimiter is added, and whatever it writes still
  // gets one. It gets the digits-only CNPJ when separating by CNPJ, else CNPJ as given.
  if (OnCalcPath) OnCalcPath(dir, cnpj, Data);
  return WithDelimiter(dir);
}

}  // namespace tarvik::sat
