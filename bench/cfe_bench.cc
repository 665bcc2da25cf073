// Writing and reading a full CF-e coupon of 1, 10, 100 and 500 items, side by side
// with libxml2 on the same text (xmlDocDumpMemory of the parsed tree for writing,
// xmlReadMemory for reading; pugixml's in-place parse as a second reference for reading).
// Prints the ratio table after the runs.
#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstdio>
#include <map>
#include <pugixml.hpp>
#include <set>
#include <string>

#include "base/date_time.h"
#include "cfe/cfe.h"

namespace {

using tarvik::base::Currency;
using namespace tarvik::cfe;

// The item counts each benchmark is registered with through items(), and the rows print_ratios
// walks, so a count added here adds both the runs and a table row.
constexpr int kItems[] = {1, 10, 100, 500};

// Builds one coupon: a header, an issuer, one payment, one observation and `items` identical items
// numbered from 1. Totals are the per-item values times `items`; with 100 items, vProd is built
// from 24.2*100=2420 and vCFe and vMP are 24*100=2400. The signature fields are runs of one
// letter, 44, 344 and 2200 characters long.
void fill(TCFe& cfe, int items) {
  cfe.infCFe.versao = Currency::FromDouble(0.08);
  cfe.infCFe.versaoDadosEnt = Currency::FromDouble(0.08);
  cfe.infCFe.versaoSB = 50056;
  cfe.infCFe.ID = "35241260892858000130590014453640106945747522";
  cfe.ide.cUF = 35;
  cfe.ide.cNF = 574752;
  cfe.ide.modelo = 59;
  cfe.ide.nserieSAT = 1445364;
  cfe.ide.nCFe = 10694;
  cfe.ide.SetDataHoraEmissao(tarvik::base::EncodeDate(2024, 12, 28) + 0.35);
  cfe.ide.cDV = 2;
  cfe.ide.tpAmb = taProducao;
  cfe.ide.CNPJ = "60892858000130";
  cfe.ide.signAC = std::string(344, 'S');
  cfe.ide.assinaturaQRCODE = std::string(344, 'Q');
  cfe.ide.numeroCaixa = 3;
  cfe.Emit.CNPJ = "60892858000130";
  cfe.Emit.xNome = "ACCIOLY IMPORTACAO E COMERCIO DE AUTO PECAS LTDA";
  cfe.Emit.EnderEmit.xLgr = "ALAMEDA BAR DE LIMEIRA";
  cfe.Emit.EnderEmit.nro = "191";
  cfe.Emit.EnderEmit.xBairro = "REPUBLICA";
  cfe.Emit.EnderEmit.xMun = "SAO PAULO";
  cfe.Emit.EnderEmit.CEP = 1202001;
  cfe.Emit.IE = "103583675116";
  cfe.Emit.IM = "10162690";
  cfe.Emit.cRegTrib = RTRegimeNormal;
  cfe.Emit.indRatISSQN = irNao;
  for (int n = 1; n <= items; ++n) {
    // New appends the item and returns it, and the item is then filled through that reference.
    TDetCollectionItem& item = cfe.Det.New();
    item.nItem = n;
    TProd& p = item.Prod;
    p.cProd = "93288694";
    p.xProd = "PARAFUSO SEXTAVADO M8 GM";
    p.NCM = "73181500";
    p.CFOP = "5102";
    p.uCom = "PC";
    p.qCom = Currency(2);
    p.vUnCom = 12.1;
    p.vProd = Currency::FromDouble(24.2);
    p.vDesc = Currency::FromDouble(0.2);
    p.vItem = Currency(24);
    TImposto& imp = item.Imposto;
    imp.vItem12741 = Currency::FromDouble(6.42);
    imp.ICMS.orig = oeEstrangeiraAdquiridaBrasil;
    imp.ICMS.CST = cst00;
    imp.ICMS.pICMS = Currency(18);
    imp.ICMS.vICMS = Currency::FromDouble(4.32);
    imp.PIS.vBC = Currency(24);
    imp.PIS.pPIS = Currency::FromDouble(0.0165);
    imp.PIS.vPIS = Currency::FromDouble(0.4);
    imp.COFINS.vBC = Currency(24);
    imp.COFINS.pCOFINS = Currency::FromDouble(0.076);
    imp.COFINS.vCOFINS = Currency::FromDouble(1.82);
  }
  cfe.Total.ICMSTot.vICMS = Currency::FromDouble(4.32 * items);
  cfe.Total.ICMSTot.vProd = Currency::FromDouble(24.2 * items);
  cfe.Total.vCFe = Currency(24 * items);
  // Exactly one payment, its value equal to vCFe.
  TMPCollectionItem& mp = cfe.Pagto.New();
  mp.cMP = mpCartaodeDebito;
  mp.vMP = Currency(24 * items);
  cfe.InfAdic.infCpl = "P 487047  V 075  C 000053  E 82  CAIXA 03";
  // obsFisco[0] is the entry New just made, because fill is only called on a freshly built TCFe
  // that has no observations yet.
  cfe.obsFisco.New().xTexto = "Comete crime quem sonega";
  cfe.obsFisco[0].xCampo = "06.07.05.04";
  cfe.signature.DigestValue = std::string(44, 'D');
  cfe.signature.SignatureValue = std::string(344, 'V');
  cfe.signature.X509Certificate = std::string(2200, 'C');
}

// Both read benchmarks and the libxml2 write benchmark use this text, so every side of a ratio
// works on the same bytes.
std::string coupon_text(int items) {
  TCFe cfe;
  fill(cfe, items);
  return cfe.GerarXML(false);
}

// The coupon is filled once, outside the loop, so only GerarXML is timed. The text never changes,
// so `bytes` from the last iteration holds for all of them in the bytes/s figure.
void BM_Escrever(benchmark::State& state) {
  TCFe cfe;
  fill(cfe, static_cast<int>(state.range(0)));
  size_t bytes = 0;
  for (auto _ : state) {
    std::string xml = cfe.GerarXML(false);
    bytes = xml.size();
    benchmark::DoNotOptimize(xml.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

// The tree is parsed once before the loop, so each iteration only dumps it and frees the dump.
// Bytes are counted from the input text, not from the dumped size.
void BM_Libxml2Escrever(benchmark::State& state) {
  std::string text = coupon_text(static_cast<int>(state.range(0)));
  xmlDocPtr doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), "cfe.xml", nullptr, 0);
  for (auto _ : state) {
    xmlChar* out = nullptr;
    int size = 0;
    xmlDocDumpMemory(doc, &out, &size);
    benchmark::DoNotOptimize(out);
    xmlFree(out);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  xmlFreeDoc(doc);
}

// A new TCFe in each iteration makes every parse start from an empty coupon. Passing Det.Count to
// DoNotOptimize keeps the read from being optimised away.
void BM_Ler(benchmark::State& state) {
  std::string text = coupon_text(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    TCFe cfe;
    cfe.SetXMLString(text);
    benchmark::DoNotOptimize(cfe.Det.Count());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_Libxml2Ler(benchmark::State& state) {
  std::string text = coupon_text(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    xmlDocPtr doc =
        xmlReadMemory(text.data(), static_cast<int>(text.size()), "cfe.xml", nullptr, 0);
    benchmark::DoNotOptimize(doc);
    xmlFreeDoc(doc);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

// load_buffer_inplace changes the buffer it parses, so the text is copied back in each iteration,
// and that copy is part of the measured time.
void BM_PugixmlLer(benchmark::State& state) {
  std::string text = coupon_text(static_cast<int>(state.range(0)));
  std::string buffer;
  for (auto _ : state) {
    buffer = text;  // parsed in place, as pugixml does at its fastest
    pugi::xml_document doc;
    benchmark::DoNotOptimize(doc.load_buffer_inplace(buffer.data(), buffer.size()));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

// Registers one run per count, named like "BM_Ler/100", which is the key print_ratios looks up.
void items(benchmark::internal::Benchmark* b) {
  for (int n : kItems) b->Arg(n);
}
BENCHMARK(BM_Escrever)->Apply(items);
BENCHMARK(BM_Libxml2Escrever)->Apply(items);
BENCHMARK(BM_Ler)->Apply(items);
BENCHMARK(BM_Libxml2Ler)->Apply(items);
BENCHMARK(BM_PugixmlLer)->Apply(items);

// Keeps the time per iteration of every run, by name ("BM_Ler/100").
class Collector : public benchmark::ConsoleReporter {
 public:
  // Prints the console output first, then records each run's time. A median aggregate is stored
  // under its name without "_median", so "BM_Ler/100_median" becomes "BM_Ler/100". Once a median
  // is recorded for a name, plain runs of that name are skipped, so the median keeps the entry.
  // Mean and stddev aggregates are ignored.
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      std::string name = run.benchmark_name();
      if (run.run_type == Run::RT_Aggregate) {
        // With --benchmark_repetitions the median stands for the benchmark.
        if (run.aggregate_name != "median") continue;
        name = name.substr(0, name.size() - std::string("_median").size());
        medians.insert(name);
      } else if (medians.count(name)) {
        continue;
      }
      times[name] = run.GetAdjustedCPUTime();
    }
  }
  std::map<std::string, double> times;  // CPU time in the runs' unit (ns)
  // Names whose median has been recorded; plain runs of these names no longer overwrite `times`.
  std::set<std::string> medians;
};

// `at` gives 0 for a run that is absent, for example one left out by --benchmark_filter, and
// `ratio` gives 0 when the divisor is not positive. Times are in ns, so dividing by 1e3 gives µs;
// for example w=30000 and lw=150000 print 30.0, 150.0 and a ratio of 0.20.
void print_ratios(const std::map<std::string, double>& t) {
  auto at = [&](const char* name, int n) {
    auto it = t.find(std::string(name) + "/" + std::to_string(n));
    return it == t.end() ? 0.0 : it->second;
  };
  auto ratio = [](double a, double b) { return b > 0 ? a / b : 0; };
  std::printf("\n%6s | %12s %12s %7s | %12s %12s %12s %7s %7s\n", "itens", "escrever us",
              "libxml2 us", "razão", "ler us", "libxml2 us", "pugixml us", "razão", "pugi");
  for (int n : kItems) {
    double w = at("BM_Escrever", n), lw = at("BM_Libxml2Escrever", n);
    double r = at("BM_Ler", n), lr = at("BM_Libxml2Ler", n), pr = at("BM_PugixmlLer", n);
    std::printf("%6d | %12.1f %12.1f %7.2f | %12.1f %12.1f %12.1f %7.2f %7.2f\n", n, w / 1e3,
                lw / 1e3, ratio(w, lw), r / 1e3, lr / 1e3, pr / 1e3, ratio(r, lr), ratio(pr, lr));
  }
  // With 5 times the items, 5.0 means linear growth. Only the 100-item runs are checked here; if a
  // 500-item run is absent, its figure prints 0.00.
  double w100 = at("BM_Escrever", 100), r100 = at("BM_Ler", 100);
  if (w100 > 0 && r100 > 0)
    std::printf("500 itens / 100 itens: escrever %.2f, ler %.2f (meta: até 5.5)\n",
                at("BM_Escrever", 500) / w100, at("BM_Ler", 500) / r100);
  // The lines scripts/bench.sh gathers into its table: what|measured|goal.
  for (int n : kItems) {
    // One line per count for writing and one for reading; the reading line also carries the
    // pugixml ratio inside its label.
    std::printf("razão|CF-e escrever %d itens ÷ libxml2|%.2f|≤ 0.3\n", n,
                ratio(at("BM_Escrever", n), at("BM_Libxml2Escrever", n)));
    std::printf("razão|CF-e ler %d itens ÷ libxml2 (pugixml: %.2f)|%.2f|≤ 0.3\n", n,
                ratio(at("BM_PugixmlLer", n), at("BM_Libxml2Ler", n)),
                ratio(at("BM_Ler", n), at("BM_Libxml2Ler", n)));
  }
  if (w100 > 0 && r100 > 0)
    std::printf("razão|CF-e 500 ÷ 100 itens: escrever / ler|%.2f / %.2f|≤ 5.5\n",
                at("BM_Escrever", 500) / w100, at("BM_Ler", 500) / r100);
}

}  // namespace

// The collector replaces the default reporter and still prints the console output, so print_ratios
// only runs after every benchmark has been reported.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  Collector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  print_ratios(collector.times);
  benchmark::Shutdown();
  return 0;
}
