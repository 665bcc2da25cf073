// Any bytes as a coupon path recorded by the ERP, mapped with a fixed [Compartilhamentos]
// section: the local path has no backslash, and it is either the path with "/" for "\"
// or one of the mapped folders followed by a whole component. Anything else (an
// exception, a crash, a leak, undefined behaviour) is a finding.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/ini_file.h"
#include "model/caminho_local.h"

namespace {

const char kIni[] =
    "\xEF\xBB\xBF[Compartilhamentos]\r\n"
    "\\\\SERVIDOR\\ZEL=\"/srv/zel\"\r\n"
    "\\\\SERVIDOR\\Vendas\\Loja 1=/dados/vendas loja 1\r\n"
    "\\\\Caixa01\\Dados\\=/dados/caixa\r\n"
    "\\\\SERVIDOR\\ZEL\\TARVIK\\Cupons São Paulo=/dados/cupons\r\n";
const char* const kFolders[] = {"/srv/zel", "/dados/vendas loja 1", "/dados/caixa", "/dados/cupons",
                                "/opt/zel"};

bool under(const std::string& local, const std::string& folder) {
  return local.starts_with(folder) &&
         (local.size() == folder.size() || local[folder.size()] == '/');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const tarvik::base::IniFile ini = tarvik::base::IniFile::Parse(kIni);
  static const tarvik::model::TCompartilhamentos shares{"CAIXA01", "/opt/zel",
                                                        ini.Section("Compartilhamentos")};
  const std::string caminho(reinterpret_cast<const char*>(data), size);
  const std::string local = tarvik::model::CaminhoLocal(caminho, shares).string();
  if (local.find('\\') != std::string::npos) __builtin_trap();
  std::string barras = caminho;
  std::replace(barras.begin(), barras.end(), '\\', '/');
  if (local != barras && std::none_of(std::begin(kFolders), std::end(kFolders),
                                      [&](const char* folder) { return under(local, folder); }))
    __builtin_trap();
  if (!caminho.starts_with("\\\\") && local != barras) __builtin_trap();
  return 0;
}
