// The IBPT table per coupon: opening the real table plus the lookups of a 20-item sale,
// against the floor of reading the same file into memory and splitting it into lines.
// Read anew (TPdvIBPTax alone), through the service's cache (TTabelasIBPT) when the file
// did not change, and through it when the file changed before every coupon. The
// "vs_floor" counter is the ratio of the best CPU times.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "base/file_util.h"
#include "ibpt/pdv_ibptax.h"
#include "ibpt/tabelas_ibpt.h"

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

// The 20 look-ups of a sale in `table`.
void Lookups(const tarvik::ibpt::TPdvIBPTax& table, const std::vector<std::string>& codes) {
  std::string ex, descricao;
  int tabela = 0;
  double nac = 0, imp = 0, est = 0, mun = 0;
  for (const std::string& code : codes)
    benchmark::DoNotOptimize(table.Procurar(code, ex, descricao, tabela, nac, imp, est, mun, true));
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
    Lookups(table, codes);
    best = std::min(best, CpuSeconds() - start);
  }
  state.counters["vs_floor"] = best / FloorSeconds(path);
}

// `mudou`: the file's time stamp moves before every coupon (outside the time measured).
void BM_TabelasIBPT(benchmark::State& state, const char* name, bool mudou) {
  std::filesystem::path original = Table(name);
  if (!std::filesystem::exists(original)) return state.SkipWithError("table missing");
  std::filesystem::path path = std::filesystem::temp_directory_path() / "tarvik-ibpt-bench.csv";
  std::filesystem::copy_file(original, path, std::filesystem::copy_options::overwrite_existing);
  auto stamp = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
  std::filesystem::last_write_time(path, stamp);
  std::vector<std::string> codes = SaleCodes(path);
  tarvik::ibpt::TTabelasIBPT tabelas;
  tabelas.Abrir(path);
  double best = 1e9;
  for (auto _ : state) {
    if (mudou) std::filesystem::last_write_time(path, stamp += std::chrono::seconds(1));
    double start = CpuSeconds();
    Lookups(*tabelas.Abrir(path), codes);
    best = std::min(best, CpuSeconds() - start);
  }
  state.counters["vs_floor"] = best / FloorSeconds(path);
  std::filesystem::remove(path);
}

BENCHMARK_CAPTURE(BM_ReadLinesFloor, sp_26_1_L, "TabelaIBPTaxSP26.1.L.csv")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_AbrirTabelaAnd20Lookups, sp_26_1_L, "TabelaIBPTaxSP26.1.L.csv")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadLinesFloor, e_26_1_E, "TabelaIBPTax_26.1.E.csv")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_AbrirTabelaAnd20Lookups, e_26_1_E, "TabelaIBPTax_26.1.E.csv")
    ->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(BM_TabelasIBPT, sp_26_1_L_sem_mudanca, "TabelaIBPTaxSP26.1.L.csv", false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TabelasIBPT, sp_26_1_L_mudou, "TabelaIBPTaxSP26.1.L.csv", true)
    ->Unit(benchmark::kMillisecond);

// Prints each run's ratio as a line of the table of scripts/bench.sh: what|measured|goal.
class Razoes : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      auto it = run.counters.find("vs_floor");
      if (it == run.counters.end()) continue;
      std::string name = run.benchmark_name();
      const char* goal = name.find("sem_mudanca") != std::string::npos ? "≤ 0.05"
                         : name.find("mudou") != std::string::npos     ? "≤ 1.1"
                                                                       : "(lida de novo)";
      lines_.push_back("razão|IBPT " + name + " ÷ ler as linhas|" +
                       std::to_string(it->second.value).substr(0, 5) + "|" + goal);
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    for (const std::string& line : lines_) std::printf("%s\n", line.c_str());
  }

 private:
  std::vector<std::string> lines_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  Razoes razoes;
  benchmark::RunSpecifiedBenchmarks(&razoes);
  benchmark::Shutdown();
  return 0;
}
