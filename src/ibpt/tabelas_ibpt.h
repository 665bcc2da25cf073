// TTabelasIBPT: the IBPT tables already read, kept by path for the coupons that follow
// and read again only when their file changed: another identity (device, inode, size,
// modification time) or, while the time stamp is too recent to show a rewrite in the
// same instant, other bytes. Thread-safe; a table handed out never changes.
#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>

#include "ibpt/pdv_ibptax.h"
#include "platform/file_system.h"

namespace tarvik::ibpt {

class TTabelasIBPT {
 public:
  // The table of `arquivo` as TPdvIBPTax::AbrirTabela reads it, with the same errors (a
  // file that fails to read is forgotten).
  std::shared_ptr<const TPdvIBPTax> Abrir(const std::filesystem::path& arquivo);

 private:
  struct TEntrada {
    platform::FileIdentity identidade;
    size_t resumo = 0;     // hash of the bytes read
    bool recente = false;  // the bytes were read while the time stamp was too recent
    std::shared_ptr<const TPdvIBPTax> tabela;
  };

  std::mutex mutex_;
  std::map<std::filesystem::path, TEntrada> tabelas_;
};

}  // namespace tarvik::ibpt
