#include "ibpt/tabelas_ibpt.h"

#include <chrono>
#include <functional>
#include <string_view>
#include <system_error>

#include "base/file_util.h"

namespace tarvik::ibpt {
namespace {

// Modification times are kept to the second, or to two seconds on FAT and some shares:
// a write within that much of the time stamp may leave it as it was.
constexpr int64_t kResolucaoNs = 2'000'000'000;

int64_t agora_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

size_t resumo(std::string_view bytes) { return std::hash<std::string_view>()(bytes); }

}  // namespace

std::shared_ptr<const TPdvIBPTax> TTabelasIBPT::Abrir(const std::filesystem::path& arquivo) {
  std::lock_guard<std::mutex> trava(mutex_);
  // The clock before the time stamp: a write after this moment moves the stamp past one
  // at least kResolucaoNs older.
  const int64_t agora = agora_ns();
  std::error_code erro;
  const platform::FileIdentity identidade = platform::IdentifyFile(arquivo, erro);
  auto entrada = tabelas_.find(arquivo);
  if (erro) {
    if (entrada != tabelas_.end()) tabelas_.erase(entrada);
    auto tabela = std::make_shared<TPdvIBPTax>();
    tabela->AbrirTabela(arquivo);  // its own error: missing, unreadable
    return tabela;
  }
  const bool recente = agora - identidade.ModifiedNs < kResolucaoNs;
  const bool mesma = entrada != tabelas_.end() && entrada->second.identidade == identidade;
  if (mesma && !entrada->second.recente) return entrada->second.tabela;
  // Another file: the table kept goes first, so that the memory it frees takes the new one.
  if (!mesma && entrada != tabelas_.end()) {
    tabelas_.erase(entrada);
    entrada = tabelas_.end();
  }

  base::TFileBytes bytes;
  try {
    bytes = base::ReadFileBytes(arquivo);
  } catch (...) {
    if (entrada != tabelas_.end()) tabelas_.erase(entrada);
    throw;
  }
  // The hash is only ever compared for bytes read while their stamp was recent.
  const size_t lido = mesma || recente ? resumo(bytes.View()) : 0;
  if (mesma && entrada->second.resumo == lido) {
    entrada->second.recente = recente;
    return entrada->second.tabela;
  }
  if (entrada != tabelas_.end()) tabelas_.erase(entrada);
  auto tabela = std::make_shared<TPdvIBPTax>();
  tabela->AbrirTexto(std::move(bytes));
  tabelas_[arquivo] = TEntrada{identidade, lido, recente, tabela};
  return tabela;
}

}  // namespace tarvik::ibpt
