// Load on the real service binary: `--conexoes` connections on the connection test
// mixed with `--emissoes` concurrent issues of distinct sales (wrk on loopback) for
// `--segundos`, `--rodadas` times. Reports errors, p50/p99 of both routes and the
// service's memory, threads and descriptors after each round, then checks the rule:
// every sale recorded once, the device's coupons all recorded. Exit status 1 when a
// request failed or the rule broke. Needs wrk and the Firebird server of TARVIK_FB_*
// (scripts/load.sh provides both).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

#include "load/medidas.h"
#include "testutil/erp_database.h"
#include "testutil/esperar.h"
#include "testutil/paths.h"
#include "testutil/process.h"
#include "testutil/vendas_erp.h"

namespace {

using namespace tarvik;
using namespace std::chrono_literals;

// One wrk run's totals for one route, as parsed from the run's output by LerResultado.
struct Rota {
  long Requisicoes = 0;
  long Erros[5] = {};                // connect, read, write, status, timeout
  // The parsed figures are divided by 1000 in LerResultado before they land here.
  double P50 = 0, P99 = 0, Max = 0;  // ms
  long TotalErros() const { return Erros[0] + Erros[1] + Erros[2] + Erros[3] + Erros[4]; }
  // True only when every field of the result line parsed, so a short or garbled line leaves it
  // false.
  bool Lida = false;
};

// Finds the first "RESULTADO " marker and reads the request count, the five error counts, then
// p50, p99 and max from the text that follows it. For example, "RESULTADO 1200 0 0 0 3 0 4500
// 12000 30000" gives P50 4.5, P99 12, Max 30 and TotalErros 3. With no marker, the Rota comes back
// all zeros and unread.
Rota LerResultado(const std::string& saida) {
  Rota rota;
  const size_t linha = saida.find("RESULTADO ");
  if (linha == std::string::npos) return rota;
  // Skips the 10 characters of "RESULTADO " itself.
  std::istringstream campos(saida.substr(linha + 10));
  campos >> rota.Requisicoes;
  for (long& erro : rota.Erros) campos >> erro;
  campos >> rota.P50 >> rota.P99 >> rota.Max;
  rota.P50 /= 1000, rota.P99 /= 1000, rota.Max /= 1000;
  // The stream's state after the last extraction tells whether every field was a number.
  rota.Lida = static_cast<bool>(campos);
  return rota;
}

// Starts wrk in the temporary folder with the Lua script, a 60 s per-request timeout and stderr
// merged into stdout, so Saida sees error text too. `ambiente` adds environment entries for the
// script.
std::unique_ptr<testutil::ChildProcess> Wrk(const std::string& script, int threads, int conexoes,
                                            int segundos, const std::string& url,
                                            const std::vector<std::string>& ambiente = {}) {
  return std::make_unique<testutil::ChildProcess>(
      "/usr/bin/wrk",
      std::vector<std::string>{"-t" + std::to_string(threads), "-c" + std::to_string(conexoes),
                               "-d" + std::to_string(segundos) + "s", "--timeout", "60s", "-s",
                               script, url},
      std::filesystem::temp_directory_path(), testutil::StandardError::kMerged, ambiente);
}

// Collects wrk's output in 500 ms reads until the process has exited, then does one last short
// read for what is left. It gives up after the run length plus 90 s and returns what it has, which
// LerResultado then reports as unread.
std::string Saida(testutil::ChildProcess& wrk, int segundos) {
  std::string saida;
  const auto fim = std::chrono::steady_clock::now() + std::chrono::seconds(segundos + 90);
  while (std::chrono::steady_clock::now() < fim) {
    saida += wrk.ReadOutput(500ms);
    if (wrk.Wait(0ms)) return saida + wrk.ReadOutput(100ms);
  }
  return saida;
}

// Looks for a "--nome value" pair. A flag in last position has no value and falls back to the
// default, and atoi turns a non-numeric value into 0.
int Opcao(int argc, char** argv, const std::string& nome, int padrao) {
  for (int i = 1; i + 1 < argc; ++i)
    if (argv[i] == "--" + nome) return std::atoi(argv[i + 1]);
  return padrao;
}

// One markdown table row; snprintf truncates it at 255 characters.
std::string Linha(const char* rota, const Rota& r) {
  char texto[256];
  std::snprintf(texto, sizeof texto, "| %s | %ld | %ld/%ld/%ld/%ld/%ld | %.1f | %.1f | %.1f |",
                rota, r.Requisicoes, r.Erros[0], r.Erros[1], r.Erros[2], r.Erros[3], r.Erros[4],
                r.P50, r.P99, r.Max);
  return texto;
}

}  // namespace

int main(int argc, char** argv) {
  const int segundos = Opcao(argc, argv, "segundos", 30);
  const int conexoes = Opcao(argc, argv, "conexoes", 1000);
  const int emissoes = Opcao(argc, argv, "emissoes", 50);
  const int rodadas = Opcao(argc, argv, "rodadas", 2);
  // Status 2 tells a missing database server apart from a failed run (status 1).
  if (!testutil::TestErpDatabase()) {
    std::cerr << "carga: no Firebird server (TARVIK_FB_*); run scripts/load.sh\n";
    return 2;
  }
  const std::string script = TARVIK_LOAD_DIR "/carga.lua";

  testutil::Instalacao instalacao;
  instalacao.Iniciar();
  constexpr int kPrimeira = 1000000;
  constexpr int kAquecimento = 20;
  // Sales prepared: the warm-up plus 100 per second of every round. With the defaults that is 20 +
  // 2·30·100 = 6020, codes 1000000 to 1006019.
  const int vendas = kAquecimento + rodadas * segundos * 100;
  testutil::CopiarVendas152(kPrimeira, vendas);
  // Baseline, so Conferir counts only the coupons issued by this run.
  const int cupons_antes = instalacao.CuponsEmitidos();
  // The warm-up issues the first kAquecimento sales one by one before the baseline is sampled, so
  // start-up costs stay out of the measurements.
  for (int i = 0; i < kAquecimento; ++i) {
    instalacao.Post("/Sat", "{\"codmov\": " + std::to_string(kPrimeira + i) + "}");
    instalacao.Get("/Sat/ConexaoBD");
  }
  const carga::Processo inicio = carga::Medir(instalacao.Pid());
  std::cout
      << "| round | route | requests | errors c/r/w/status/timeout | p50 ms | p99 ms | max ms |\n"
         "|---|---|---|---|---|---|---|\n";
  std::ostringstream memoria;
  memoria << "| after | RSS | threads | descriptors |\n|---|---|---|---|\n"
          << "| warm-up | " << carga::Mb(inicio.RssKb) << " | " << inicio.Threads << " | "
          << inicio.Descritores << " |\n";
  bool falhou = false;
  // First sale code not yet issued; it reaches the emission script through TARVIK_CARGA_PRIMEIRO.
  int proxima = kPrimeira + kAquecimento;
  long emitidas = kAquecimento;
  for (int rodada = 1; rodada <= rodadas; ++rodada) {
    const std::string base = "http://127.0.0.1:9000";
    // Both wrk runs go at once for the same duration, so the two routes load the service together.
    auto conexao = Wrk(script, 2, conexoes, segundos, base + "/Sat/ConexaoBD");
    auto emissao = Wrk(script, 1, emissoes, segundos, base + "/Sat",
                       {"TARVIK_CARGA_PRIMEIRO=" + std::to_string(proxima)});
    const std::string saida_conexao = Saida(*conexao, segundos);
    const std::string saida_emissao = Saida(*emissao, segundos);
    const Rota c = LerResultado(saida_conexao), e = LerResultado(saida_emissao);
    // A missing report ends the run at once with status 1, without the final check.
    if (!c.Lida || !e.Lida) {
      std::cerr << "carga: wrk did not report:\n" << saida_conexao << "\n" << saida_emissao;
      return 1;
    }
    std::cout << "| " << rodada << " " << Linha("GET /Sat/ConexaoBD", c) << "\n| " << rodada << " "
              << Linha("POST /Sat", e) << std::endl;
    falhou |= c.TotalErros() + e.TotalErros() > 0;
    std::this_thread::sleep_for(2s);
    // Moves past every code the round may have used: answered and failed requests, plus one per
    // connection for requests still open when wrk stopped. For example, 2900 requests, 0 errors
    // and 50 connections give proxima += 2950.
    proxima += static_cast<int>(e.Requisicoes + e.TotalErros()) + emissoes;
    // Status errors are taken out, leaving the answers the report counts as 201.
    emitidas += e.Requisicoes - e.Erros[3];
    const carga::Processo depois = carga::Medir(instalacao.Pid());
    memoria << "| round " << rodada << " | " << carga::Mb(depois.RssKb) << " | " << depois.Threads
            << " | " << depois.Descritores << " |\n";
  }
  // Issues cut off by wrk's end still finish in the service, one after another.
  carga::Registro registro;
  // Rereads the records for up to 60 s until the rule holds; `registro` keeps the last reading, so
  // a timeout still reports figures.
  testutil::EsperarAte(
      [&] {
        // The range covers every prepared sale; sales never issued are not ENVIADA and so are not
        // counted.
        registro = carga::Conferir(instalacao, kPrimeira, kPrimeira + vendas - 1, cupons_antes);
        return registro.Valido();
      },
      60s);
  std::cout << "\n"
            << memoria.str() << "\nsales recorded " << registro.Registradas << " (201 answers "
            << emitidas << "), distinct keys " << registro.ChavesDistintas
            << ", coupons issued by the device " << registro.CuponsDoSat
            << ", journal entries pending " << registro.Pendentes << "\n";
  // More recorded sales than 201 answers is accepted, since issues cut off by wrk still complete;
  // fewer is a failure.
  falhou |= !registro.Valido() || registro.Registradas < emitidas;
  // Past the last prepared code, the script may have asked for sales that were never copied.
  if (proxima > kPrimeira + vendas) {
    std::cout << "more issues than prepared sales: raise the copies\n";
    falhou = true;
  }
  return falhou ? 1 : 0;
}
