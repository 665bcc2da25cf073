// Soak of the real service binary: `--emissoes` issues of distinct sales in a row
// through the emulator, one connection each as the ERP makes them. Samples the
// service's memory, threads and descriptors as it goes and checks at the end that
// every sale is recorded once. Exit status 1 when an issue failed, the rule broke or
// threads or descriptors grew. Needs the Firebird server of TARVIK_FB_*
// (scripts/load.sh provides it).
#include <chrono>
#include <cstdlib>
#include <iomanip>
#include <iostream>
#include <string>
#include <thread>

#include "load/medidas.h"
#include "testutil/erp_database.h"
#include "testutil/vendas_erp.h"

int main(int argc, char** argv) {
  using namespace tarvik;
  const int emissoes = argc > 2 && std::string(argv[1]) == "--emissoes" ? std::atoi(argv[2]) : 2000;
  if (!testutil::TestErpDatabase()) {
    std::cerr << "resistencia: no Firebird server (TARVIK_FB_*); run scripts/load.sh\n";
    return 2;
  }
  testutil::Instalacao instalacao;
  instalacao.Iniciar();
  constexpr int kPrimeira = 2000000;
  constexpr int kAquecimento = 50;
  testutil::CopiarVendas152(kPrimeira, kAquecimento + emissoes);
  const int cupons_antes = instalacao.CuponsEmitidos();

  int falhas = 0;
  auto emitir = [&](int codmov) {
    httplib::Result r = instalacao.Post("/Sat", "{\"codmov\": " + std::to_string(codmov) + "}");
    if (!r || r->status != 201) {
      if (++falhas <= 5)
        std::cerr << "sale " << codmov << ": " << (r ? r->body : "no answer") << "\n";
    }
  };
  // The connection threads of answered requests end once their clients have gone.
  auto medir = [&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    return carga::Medir(instalacao.Pid());
  };
  for (int i = 0; i < kAquecimento; ++i) emitir(kPrimeira + i);
  const carga::Processo inicio = medir();
  std::cout << std::fixed << std::setprecision(1);
  std::cout << "| issues | RSS | threads | descriptors | ms per issue |\n|---|---|---|---|---|\n"
            << "| warm-up (" << kAquecimento << ") | " << carga::Mb(inicio.RssKb) << " | "
            << inicio.Threads << " | " << inicio.Descritores << " | |\n";
  carga::Processo ultimo = inicio;
  auto marca = std::chrono::steady_clock::now();
  int desde_a_marca = 0;
  for (int i = 1; i <= emissoes; ++i) {
    emitir(kPrimeira + kAquecimento + i - 1);
    ++desde_a_marca;
    if (i % 250 == 0 || i == emissoes) {
      const std::chrono::duration<double, std::milli> tempo =
          std::chrono::steady_clock::now() - marca;
      const double ms = tempo.count() / desde_a_marca;
      desde_a_marca = 0;
      ultimo = medir();
      std::cout << "| " << i << " | " << carga::Mb(ultimo.RssKb) << " | " << ultimo.Threads << " | "
                << ultimo.Descritores << " | " << ms << " |" << std::endl;
      marca = std::chrono::steady_clock::now();
    }
  }
  const carga::Registro registro =
      carga::Conferir(instalacao, kPrimeira, kPrimeira + kAquecimento + emissoes - 1, cupons_antes);
  std::cout << "\nfailed issues " << falhas << "; sales recorded " << registro.Registradas
            << ", distinct keys " << registro.ChavesDistintas << ", coupons issued by the device "
            << registro.CuponsDoSat << ", journal entries pending " << registro.Pendentes
            << "; growth after warm-up: RSS " << carga::Mb(ultimo.RssKb - inicio.RssKb)
            << ", threads " << ultimo.Threads - inicio.Threads << ", descriptors "
            << ultimo.Descritores - inicio.Descritores << "\n";
  const bool cresceu = ultimo.Threads > inicio.Threads || ultimo.Descritores > inicio.Descritores;
  return falhas || !registro.Valido() || registro.Registradas != kAquecimento + emissoes || cresceu
             ? 1
             : 0;
}
