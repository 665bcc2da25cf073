// GerarSat of the 20-item seed sale 160 against the Firebird server of TARVIK_FB_*
// (scripts/bench.sh starts one), with the real IBPT table, and its parts: opening the
// sale (database), CalculaImpostos (its query and the table, read anew each time) and
// the writing of the sale XML. The table alone against its floor is ibpt_bench.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "cfe/cfe.h"
#include "model/data_module.h"
#include "model/sat.h"
#include "sat/pdv_sat.h"
#include "test_server.h"

namespace {

constexpr int kVenda = 160;

using tarvik::bench::env;

std::filesystem::path Tabela() {
  const std::string dir = env("TARVIK_DATA_DIR");
  const std::filesystem::path data =
      !dir.empty() ? std::filesystem::path(dir)
                   : std::filesystem::path(TARVIK_SOURCE_DIR).parent_path() / "shared/data";
  return data / "ibpt" / "TabelaIBPTaxSP26.1.L.csv";
}

// A working folder with DudezeRuduz.ini and the table, and the request's objects.
class Pedido {
 public:
  Pedido() : folder_(std::filesystem::temp_directory_path() / "tarvik-gerar-bench") {
    std::filesystem::create_directories(folder_ / "IBPTax");
    std::filesystem::copy_file(Tabela(), folder_ / "IBPTax" / "IBPTax.csv",
                               std::filesystem::copy_options::overwrite_existing);
    std::ofstream(folder_ / "DudezeRuduz.ini")
        << tarvik::bench::IniDoServidor()
        << "[Sat]\nModelo=1\nDll=" SAT_EMULADOR_LIB "\nProcesso=N\nEmpresa=1\n"
        << "CNPJSoftwareHouse=16716114000172\n";
    sat_ = std::make_unique<tarvik::model::TSat>(folder_);
  }
  ~Pedido() {
    Fechar();
    sat_.reset();
    std::filesystem::remove_all(folder_);
  }

  void Abrir() {
    Fechar();
    sat_->CriarDataModule();
    sat_->AbrirVenda(tarvik::model::TPedido{kVenda, ""});
  }
  void Fechar() { sat_->LiberarDataModule(); }
  tarvik::model::TSat& sat() { return *sat_; }
  tarvik::sat::TPdvSAT& pdv() { return *sat_->PdvSat1; }

 private:
  std::filesystem::path folder_;
  std::unique_ptr<tarvik::model::TSat> sat_;
};

bool Pronto(benchmark::State& state) {
  if (env("TARVIK_FB_DATABASE").empty())
    state.SkipWithError("no TARVIK_FB_* server");
  else if (!std::filesystem::exists(Tabela()))
    state.SkipWithError("IBPT table missing");
  else
    return true;
  return false;
}

// The whole step as the issue runs it: open the sale, set up the component, build.
void BM_GerarSat20Itens(benchmark::State& state) {
  if (!Pronto(state)) return;
  Pedido pedido;
  for (auto _ : state) {
    pedido.Abrir();
    pedido.sat().AjustaPdvSat();
    benchmark::DoNotOptimize(pedido.sat().GerarSat().size());
  }
}
BENCHMARK(BM_GerarSat20Itens)->Unit(benchmark::kMillisecond);

// Database: connecting the data module and opening company, parameters, sale, items.
void BM_AbrirVenda(benchmark::State& state) {
  if (!Pronto(state)) return;
  Pedido pedido;
  for (auto _ : state) pedido.Abrir();
}
BENCHMARK(BM_AbrirVenda)->Unit(benchmark::kMillisecond);

// IBPT: the tax query and the table, on an opened sale.
void BM_CalculaImpostos(benchmark::State& state) {
  if (!Pronto(state)) return;
  Pedido pedido;
  pedido.Abrir();
  tarvik::base::Currency valor, imposto;
  double percentual = 0;
  std::string mensagem;
  for (auto _ : state)
    benchmark::DoNotOptimize(
        pedido.sat().CalculaImpostos(kVenda, valor, imposto, percentual, mensagem));
}
BENCHMARK(BM_CalculaImpostos)->Unit(benchmark::kMillisecond);

// XML: writing the built coupon of 20 items as the sale input.
void BM_GerarXML(benchmark::State& state) {
  if (!Pronto(state)) return;
  Pedido pedido;
  pedido.Abrir();
  pedido.sat().AjustaPdvSat();
  pedido.sat().GerarSat();
  for (auto _ : state) benchmark::DoNotOptimize(pedido.pdv().CFe().GerarXML(true));
}
BENCHMARK(BM_GerarXML)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
