// Settings of the worker process that runs the SAT library (TPdvSATProcesso).
#pragma once

#include <filesystem>
#include <string>

#include "sat/comando.h"

namespace tarvik::sat {

// A limit of 0 or less stands for its default.
struct TPdvSATProcessoConfig {
  static constexpr int kTempoLimitePadrao = 30;
  static constexpr int kTempoLimiteVendaPadrao = 120;

  int TempoLimite = kTempoLimitePadrao;            // seconds, every call but the sale
  int TempoLimiteVenda = kTempoLimiteVendaPadrao;  // seconds, EnviarDadosVenda
  // The worker program; empty: tarvik-sat-worker beside the running executable.
  std::string Programa;

  int LimiteComando() const { return TempoLimite > 0 ? TempoLimite : kTempoLimitePadrao; }
  int LimiteVenda() const {
    return TempoLimiteVenda > 0 ? TempoLimiteVenda : kTempoLimiteVendaPadrao;
  }
  // Seconds a call of command `comando` may take.
  int Limite(Comando comando) const {
    return Descricao(comando).prazo == Prazo::TempoLimiteVenda ? LimiteVenda() : LimiteComando();
  }
  std::filesystem::path ProgramaProcesso() const;
};

}  // namespace tarvik::sat
