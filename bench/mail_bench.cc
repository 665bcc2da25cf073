// The customer's coupon mail of a 20-item coupon: rendering the receipt PDF alone,
// composing the message, and the whole EnviaEmail (PDF written, message composed and
// submitted to the loopback SMTP server of tests/scripts/smtp-server.sh, plain mode).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "cfe/cfe.h"
#include "coupon_fixture.h"
#include "mail/pdv_mail.h"
#include "model/envia_email.h"
#include "receipt/pdv_sat_extrato_layout.h"

namespace {

using namespace tarvik;
using tarvik::bench::LoadCoupon;

// Items in the coupon that every benchmark here loads.
constexpr int kItems = 20;

// An unset variable gives an empty string.
std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// A folder of the system's temporary folder, removed at the end.
struct Pasta {
  // The process id in the name keeps concurrent runs apart; the Vendas subfolder is what
  // BM_EnviaEmail hands to TCupomEmail.
  Pasta()
      : path(std::filesystem::temp_directory_path() /
             ("tarvik-mail-bench-" + std::to_string(getpid()))) {
    std::filesystem::create_directories(path / "Vendas");
  }
  ~Pasta() { std::filesystem::remove_all(path); }
  std::filesystem::path path;
};

void BM_ExtratoPDFSozinho(benchmark::State& state) {
  const auto coupon = LoadCoupon(kItems);
  receipt::TPdvSATExtratoLayout extrato;
  // Set in every benchmark, so all three render the same layout.
  extrato.FormularioContinuo = true;
  for (auto _ : state) benchmark::DoNotOptimize(extrato.GerarPDF(*coupon));
}
BENCHMARK(BM_ExtratoPDFSozinho)->Unit(benchmark::kMillisecond);

void BM_ComporEmail(benchmark::State& state) {
  const auto coupon = LoadCoupon(kItems);
  receipt::TPdvSATExtratoLayout extrato;
  extrato.FormularioContinuo = true;
  Pasta pasta;
  const auto pdf = pasta.path / "satcfe.pdf";
  const auto xml = pasta.path / "cupom.xml";
  // The attachments are written once, before the loop, so the timed loop holds only Compor.
  std::ofstream(pdf, std::ios::binary) << extrato.GerarPDF(*coupon);
  std::ofstream(xml, std::ios::binary) << coupon->GerarXML(false);
  mail::TPdvMail mail;
  mail.From = "loja@example.com";
  mail.FromName = "Padaria São João";
  mail.AddAddress("cliente@example.com");
  mail.AddBCC("loja@example.com");
  mail.Subject = "Cupom Fiscal - PEDIDO N° 152";
  mail.Body = "<h4>Emissão do cupom fiscal referente a venda em anexo.</h4>";
  mail.IsHTML = true;
  mail.AddAttachment(pdf);
  mail.AddAttachment(xml);
  std::size_t bytes = 0;
  // The size of the last message composed, reported as a counter.
  for (auto _ : state) bytes = mail.Compor().size();
  state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_ComporEmail)->Unit(benchmark::kMillisecond);

void BM_EnviaEmail(benchmark::State& state) {
  // Without the plain-mode SMTP port the benchmark is skipped instead of timing failed
  // connections.
  if (Env("TARVIK_SMTP_PORT_PLAIN").empty()) {
    state.SkipWithError("no SMTP server (tests/scripts/smtp-server.sh, TARVIK_SMTP_*)");
    return;
  }
  const auto coupon = LoadCoupon(kItems);
  receipt::TPdvSATExtratoLayout extrato;
  extrato.FormularioContinuo = true;
  Pasta pasta;
  model::TCupomEmail cupom{152, "CLIENTE@EXAMPLE.COM", pasta.path / "Vendas",
                           pasta.path / "cupom.xml"};
  // Only the XML is written in advance; each iteration renders the PDF, composes and submits.
  std::ofstream(cupom.ArquivoXML, std::ios::binary) << coupon->GerarXML(false);
  const model::TEmpresaEmail empresa{"Padaria São João",
                                     "loja-bench@example.com",
                                     Env("TARVIK_SMTP_PASSWORD"),
                                     Env("TARVIK_SMTP_HOST"),
                                     Env("TARVIK_SMTP_PORT_PLAIN"),
                                     "N",
                                     "N"};
  mail::TPdvMail mail;
  // One TPdvMail serves every iteration.
  for (auto _ : state) model::EnviaEmail(mail, extrato, *coupon, empresa, cupom, true);
}
BENCHMARK(BM_EnviaEmail)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
