// The IBPT table is read anew for every coupon: opening the real table plus the lookups
// of a 20-item sale, against the floor of reading the same file into memory and
// splitting it into lines. The "vs_floor" counter is the ratio of the best CPU times
// (goal: within 3).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "base/file_util.h"
#include "ibpt/pdv_ibptax.h"

namespace {

// CPU time of this thread: the machines that run benchmarks are often shared.
double CpuSeconds() {
  timespec now;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

std::filesystem::path Table(const char* name) {
  const char* dir = std::getenv("TARVIK_DATA_DIR");
  std::filesystem::path data =
      dir && *dir ? dir
                  : std::filesystem::path(TARVIK_SOURCE_DIR).parent_path() / "shared" / "data";
  return data / "ibpt" / name;
}

std::vector<std::string> ReadLines(const std::filesystem::path& path) {
  std::string text = tarvik::base::ReadWholeFile(path);
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = std::min(text.find('\n', start), text.size());
    lines.emplace_back(text, start, end - start);
    start = end + 1;
  }
  return lines;
}

// Twenty codes spread over the table, as a sale's items would be.
std::vector<std::string> SaleCodes(const std::filesystem::path& path) {
  tarvik::ibpt::TPdvIBPTax table;
  table.AbrirTabela(path);
  std::vector<std::string> codes;
  for (size_t i = 0; i < 20; ++i)
    codes.emplace_back(table.Itens()[(i * 2 + 1) * table.Itens().size() / 40].NCM);
  return codes;
}

double FloorSeconds(const std::filesystem::path& path) {
  double best = 1e9;
  for (int i = 0; i < 20; ++i) {
    double start = CpuSeconds();
    benchmark::DoNotOptimize(ReadLines(path));
    best = std::min(best, CpuSeconds() - start);
  }
  return best;
}

void BM_ReadLinesFloor(benchmark::State& state, const char* name) {
  std::filesystem::path path = Table(name);
  if (!std::filesystem::exists(path)) return state.SkipWithError("table missing");
  for (auto _ : state) benchmark::DoNotOptimize(ReadLines(path));
}

void BM_AbrirTabelaAnd20Lookups(benchmark::State& state, const char* name) {
  std::filesystem::path path = Table(name);
  if (!std::filesystem::exists(path)) return state.SkipWithError("table missing");
  std::vector<std::string> codes = SaleCodes(path);
  double best = 1e9;
  for (auto _ : state) {
    double start = CpuSeconds();
    tarvik::ibpt::TPdvIBPTax table;
    table.AbrirTabela(path);
    std::string ex, descricao;
    int tabela = 0;
    double nac = 0, imp = 0, est = 0, mun = 0;
    for (const std::string& code : codes)
      benchmark::DoNotOptimize(
          table.Procurar(code, ex, descricao, tabela, nac, imp, est, mun, true));
    best = std::min(best, CpuSeconds() - start);
  }
  state.counters["vs_floor"] = best / FloorSeconds(path);
}

BENCHMARK_CAPTURE(BM_ReadLinesFloor, sp_26_1_L, "TabelaIBPTaxSP26.1.L.csv")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_AbrirTabelaAnd20Lookups, sp_26_1_L, "TabelaIBPTaxSP26.1.L.csv")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadLinesFloor, e_26_1_E, "TabelaIBPTax_26.1.E.csv")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_AbrirTabelaAnd20Lookups, e_26_1_E, "TabelaIBPTax_26.1.E.csv")
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
