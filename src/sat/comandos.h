// The SAT device commands: the vendor library's exports, one row each. All that
// names a command's export, its arguments or its time limit is made from this list:
// the command numbers and their descriptions (comando.h), the driver's typed methods
// (driver.h), the in-process driver's look-ups and calls, the worker's requests, and
// the emulator's export checks. A new command is a row here and its method in TPdvSAT.
//
// X(nome, prazo, presenca, assinatura):
//   nome        the export's name, also the driver method's;
//   prazo       the worker's time limit for the call: TempoLimite, or TempoLimiteVenda;
//   presenca    Obrigatoria, or Opcional: a library without that export still loads,
//               and calling it raises;
//   assinatura  the export's C type: the session number first, then the texts
//               (const char*) and integers (int) in the library's order.
//
// Rows are in load order: the required exports by name, the optional ones last. A
// row's position is its number in the worker's requests (worker and service are built
// together). No includes: the emulator checks its exports against this list.
#pragma once

// clang-format off
#define TARVIK_SAT_COMANDOS(X)                                                                    \
  X(AssociarAssinatura, TempoLimite, Obrigatoria,                                                 \
    const char*(int numeroSessao, const char* codigoDeAtivacao, const char* CNPJvalue,            \
                const char* assinaturaCNPJs))                                                     \
  X(AtivarSAT, TempoLimite, Obrigatoria,                                                          \
    const char*(int numeroSessao, int subComando, const char* codigoDeAtivacao, const char* CNPJ, \
                int cUF))                                                                         \
  X(AtualizarSoftwareSAT, TempoLimite, Obrigatoria,                                               \
    const char*(int numeroSessao, const char* codigoDeAtivacao))                                  \
  X(BloquearSAT, TempoLimite, Obrigatoria,                                                        \
    const char*(int numeroSessao, const char* codigoDeAtivacao))                                  \
  X(CancelarUltimaVenda, TempoLimite, Obrigatoria,                                                \
    const char*(int numeroSessao, const char* codigoDeAtivacao, const char* chave,                \
                const char* dadosCancelamento))                                                   \
  X(ComunicarCertificadoICPBRASIL, TempoLimite, Obrigatoria,                                      \
    const char*(int numeroSessao, const char* codigoDeAtivacao, const char* certificado))         \
  X(ConfigurarInterfaceDeRede, TempoLimite, Obrigatoria,                                          \
    const char*(int numeroSessao, const char* codigoDeAtivacao, const char* dadosConfiguracao))   \
  X(ConsultarNumeroSessao, TempoLimite, Obrigatoria,                                              \
    const char*(int numeroSessao, const char* codigoDeAtivacao, int cNumeroDeSessao))             \
  X(ConsultarSAT, TempoLimite, Obrigatoria,                                                       \
    const char*(int numeroSessao))                                                                \
  X(ConsultarStatusOperacional, TempoLimite, Obrigatoria,                                         \
    const char*(int numeroSessao, const char* codigoDeAtivacao))                                  \
  X(DesbloquearSAT, TempoLimite, Obrigatoria,                                                     \
    const char*(int numeroSessao, const char* codigoDeAtivacao))                                  \
  X(EnviarDadosVenda, TempoLimiteVenda, Obrigatoria,                                              \
    const char*(int numeroSessao, const char* codigoDeAtivacao, const char* dadosVenda))          \
  X(ExtrairLogs, TempoLimite, Obrigatoria,                                                        \
    const char*(int numeroSessao, const char* codigoDeAtivacao))                                  \
  X(TesteFimAFim, TempoLimite, Obrigatoria,                                                       \
    const char*(int numeroSessao, const char* codigoDeAtivacao, const char* dadosVenda))          \
  X(TrocarCodigoDeAtivacao, TempoLimite, Obrigatoria,                                             \
    const char*(int numeroSessao, const char* codigoDeAtivacaoOuEmergencia, int opcao,            \
                const char* novoCodigo, const char* confNovoCodigo))                              \
  X(ConsultarUltimaSessaoFiscal, TempoLimite, Opcional,                                           \
    const char*(int numeroSessao, const char* codigoDeAtivacao))
// clang-format on
