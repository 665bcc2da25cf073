// Rendering the receipt of a loaded coupon to PDF and to PNG, by number of items.
// Goal: the 20-item PDF under 30 ms, the cost linear in the items.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "cfe/cfe.h"
#include "coupon_fixture.h"
#include "receipt/pdv_sat_extrato_layout.h"

namespace {

using namespace tarvik;
using tarvik::bench::LoadCoupon;

void Configure(receipt::TPdvSATExtratoLayout& extrato) {
  extrato.FormularioContinuo = true;
  extrato.MsgAppQRCode = receipt::TPdvSATExtratoClass::MensagemAppQRCode(35);
}

void BM_ExtratoPDF(benchmark::State& state) {
  const auto coupon = LoadCoupon(int(state.range(0)));
  receipt::TPdvSATExtratoLayout extrato;
  Configure(extrato);
  std::size_t bytes = 0;
  for (auto _ : state) bytes = extrato.GerarPDF(*coupon).size();
  state.counters["bytes"] = double(bytes);
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ExtratoPDF)->Arg(20)->Arg(120)->Unit(benchmark::kMillisecond)->Complexity();

void BM_ExtratoPNG(benchmark::State& state) {
  const auto coupon = LoadCoupon(int(state.range(0)));
  receipt::TPdvSATExtratoLayout extrato;
  Configure(extrato);
  std::size_t bytes = 0;
  for (auto _ : state) bytes = extrato.GerarPNG(*coupon, 203).size();
  state.counters["bytes"] = double(bytes);
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ExtratoPNG)->Arg(20)->Arg(120)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace

BENCHMARK_MAIN();
