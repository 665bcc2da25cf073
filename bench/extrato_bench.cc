// Rendering the receipt of a loaded coupon to PDF, to PNG and to an ESC/POS job for a
// 203 dpi thermal printer, by number of items; "bytes" is the size of the output.
// Goal: the 20-item PDF under 30 ms, the cost linear in the items. The ESC/POS job of
// the same receipt is set against the PDF in time and bytes.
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

// Times `render` (the receipt as bytes) for the coupon of state.range(0) items and
// counts the bytes it makes.
template <typename Render>
std::size_t Measure(benchmark::State& state, Render render) {
  const auto coupon = LoadCoupon(int(state.range(0)));
  receipt::TPdvSATExtratoLayout extrato;
  Configure(extrato);
  std::size_t bytes = 0;
  for (auto _ : state) bytes = render(extrato, *coupon).size();
  state.counters["bytes"] = double(bytes);
  state.SetComplexityN(state.range(0));
  return bytes;
}

void BM_ExtratoPDF(benchmark::State& state) {
  Measure(state, [](const auto& extrato, const auto& coupon) { return extrato.GerarPDF(coupon); });
}
BENCHMARK(BM_ExtratoPDF)->Arg(20)->Arg(120)->Unit(benchmark::kMillisecond)->Complexity();

void BM_ExtratoPNG(benchmark::State& state) {
  Measure(state,
          [](const auto& extrato, const auto& coupon) { return extrato.GerarPNG(coupon, 203); });
}
BENCHMARK(BM_ExtratoPNG)->Arg(20)->Arg(120)->Unit(benchmark::kMillisecond)->Complexity();

// The ESC/POS job for a 203 dpi printer, and its size against the PDF's.
void BM_ExtratoEscPos(benchmark::State& state) {
  const std::size_t bytes = Measure(state, [](const auto& extrato, const auto& coupon) {
    return extrato.GerarEscPos(coupon, 203);
  });
  receipt::TPdvSATExtratoLayout extrato;
  Configure(extrato);
  const std::size_t pdf = extrato.GerarPDF(*LoadCoupon(int(state.range(0)))).size();
  state.counters["bytes_vs_pdf"] = double(bytes) / double(pdf);
}
BENCHMARK(BM_ExtratoEscPos)->Arg(20)->Arg(120)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace

BENCHMARK_MAIN();
