/*
 * Reads the running service's figures from /proc, and the outcome of a run from the shop database
 * and the journal. Medir counts resident memory, threads and open descriptors of a pid. Conferir
 * counts sent rows and distinct keys in a code range, coupons issued since a baseline, and open
 * journal entries. Mb formats the report's sizes.
 */
#include "load/medidas.h"

#include <filesystem>
#include <fstream>
#include <iomanip>
#include <sstream>

#include "journal/diario.h"
#include "model/data_module.h"
#include "testutil/erp_database.h"

namespace tarvik::carga {

// Reads only the VmRSS and Threads fields, skipping the rest of each line; if the process is gone
// the file does not open and the figures stay at zero.
Processo Medir(pid_t pid) {
  Processo processo;
  const std::filesystem::path proc = "/proc/" + std::to_string(pid);
  std::ifstream status(proc / "status");
  std::string chave;
  while (status >> chave) {
    if (chave == "VmRSS:") status >> processo.RssKb;
    if (chave == "Threads:") status >> processo.Threads;
    status.ignore(1 << 10, '\n');
  }
  std::error_code erro;
  // The error_code form ends the count on an unreadable fd folder instead of throwing.
  for (std::filesystem::directory_iterator fd(proc / "fd", erro), fim; !erro && fd != fim;
       fd.increment(erro))
    ++processo.Descritores;
  return processo;
}

Registro Conferir(const testutil::Instalacao& instalacao, int primeiro, int ultimo,
                  int cupons_antes) {
  Registro registro;
  auto modulo = testutil::OpenErpModule();
  model::TDataSet contagem(modulo->IBD_Ludra);
  // Only rows marked ENVIADA count; COUNT(DISTINCT SAT_CHAVE) below COUNT(*) means two sales share
  // a key.
  contagem.SetSQL(
      {"SELECT COUNT(*) N, COUNT(DISTINCT SAT_CHAVE) D FROM MOVTO WHERE CODIGO "
       "BETWEEN " +
       std::to_string(primeiro) + " AND " + std::to_string(ultimo) +
       " AND SAT_STATUS = 'ENVIADA'"});
  contagem.Open();
  registro.Registradas = contagem.FieldByName("N").AsInteger();
  registro.ChavesDistintas = contagem.FieldByName("D").AsInteger();
  registro.CuponsDoSat = instalacao.CuponsEmitidos() - cupons_antes;
  journal::TDiario diario(instalacao.ArquivoDiario());
  registro.Pendentes = static_cast<int>(diario.Pendentes().size());
  return registro;
}

std::string Mb(long kb) {
  std::ostringstream texto;
  texto << std::fixed << std::setprecision(1) << kb / 1024.0 << " MB";
  return texto.str();
}

}  // namespace tarvik::carga
