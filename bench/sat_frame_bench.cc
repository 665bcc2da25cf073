// The SAT command frame's own cost (session draw, log lines, answer parse, decoding
// and saving the returned coupon) against the bare library call, both with the SAT
// emulator at zero delay. Compare BM_Frame* with BM_Bare* of the same arguments.
// The last argument 1 runs the library in the worker process: BM_Driver* give the
// worker's cost per command (pipe round trip and copies) against the in-process
// driver, BM_WorkerStart what starting and ending a worker costs.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "base/code_page.h"
#include "cfe/cfe.h"
#include "platform/dynamic_library.h"
#include "sat/driver_processo.h"
#include "sat/fabrica_driver.h"
#include "sat/pdv_sat.h"
#include "sat/venda_de_teste.h"

namespace {

namespace fs = std::filesystem;
using tarvik::sat::TPdvSAT;
using namespace tarvik::sat::testing;

// A state folder and INI for the emulator, removed at exit.
struct Emulador {
  fs::path dir;
  Emulador() {
    char templ[] = "/tmp/sat-frame-bench-XXXXXX";
    dir = mkdtemp(templ);
    std::ofstream(dir / "sat-emulador.ini") << IniEmulador((dir / "estado").string());
    setenv("SAT_EMULADOR_CONFIG", (dir / "sat-emulador.ini").c_str(), 1);
  }
  ~Emulador() { fs::remove_all(dir); }
};

Emulador& emulador() {
  static Emulador instance;
  return instance;
}

using Enviar = const char* (*)(int, char*, char*);
using Consultar = const char* (*)(int);

void BM_BareConsultarSAT(benchmark::State& state) {
  emulador();
  auto lib = tarvik::platform::DynamicLibrary::Open(SAT_EMULADOR_LIB, nullptr);
  auto consultar = reinterpret_cast<Consultar>(lib->Symbol("ConsultarSAT"));
  int sessao = 0;
  for (auto _ : state) benchmark::DoNotOptimize(std::string(consultar(++sessao)));
}
BENCHMARK(BM_BareConsultarSAT);

void BM_BareEnviarDadosVenda(benchmark::State& state) {
  emulador();
  auto lib = tarvik::platform::DynamicLibrary::Open(SAT_EMULADOR_LIB, nullptr);
  auto enviar = reinterpret_cast<Enviar>(lib->Symbol("EnviarDadosVenda"));
  std::string venda = VendaDeTeste(static_cast<int>(state.range(0)));
  std::string codigo = kCodigoAtivacao;
  int sessao = 0;
  for (auto _ : state) {
    std::string resposta = enviar(++sessao, codigo.data(), venda.data());
    if (resposta.find("|06000|") == std::string::npos) state.SkipWithError("venda recusada");
  }
}
BENCHMARK(BM_BareEnviarDadosVenda)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond);

using tarvik::sat::TPdvSATModelo;
using tarvik::sat::TPdvSATProcessoConfig;

TPdvSATProcessoConfig ConfigProcesso() {
  TPdvSATProcessoConfig config;
  config.Programa = TARVIK_SAT_WORKER;
  return config;
}

// The driver alone, in this process (0) or in the worker (1).
void BM_DriverConsultarSAT(benchmark::State& state) {
  emulador();
  TPdvSATProcessoConfig config = ConfigProcesso();
  auto driver = tarvik::sat::CriarDriverSAT(TPdvSATModelo::satDinamico_cdecl,
                                            state.range(0) ? std::optional(config) : std::nullopt);
  driver->LoadDLLFunctions(SAT_EMULADOR_LIB);
  int sessao = 0;
  for (auto _ : state) benchmark::DoNotOptimize(driver->ConsultarSAT(++sessao));
}
BENCHMARK(BM_DriverConsultarSAT)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Args: items, driver as above.
void BM_DriverEnviarDadosVenda(benchmark::State& state) {
  emulador();
  TPdvSATProcessoConfig config = ConfigProcesso();
  auto driver = tarvik::sat::CriarDriverSAT(TPdvSATModelo::satDinamico_cdecl,
                                            state.range(1) ? std::optional(config) : std::nullopt);
  driver->LoadDLLFunctions(SAT_EMULADOR_LIB);
  std::string venda = VendaDeTeste(static_cast<int>(state.range(0)));
  int sessao = 0;
  for (auto _ : state) {
    std::string resposta = driver->EnviarDadosVenda(++sessao, kCodigoAtivacao, venda);
    if (resposta.find("|06000|") == std::string::npos) state.SkipWithError("venda recusada");
  }
}
BENCHMARK(BM_DriverEnviarDadosVenda)->ArgsProduct({{100}, {0, 1}})->Unit(benchmark::kMillisecond);

// Starting a worker, loading the library in it, releasing it and ending the worker.
void BM_WorkerStart(benchmark::State& state) {
  emulador();
  TPdvSATProcessoConfig config = ConfigProcesso();
  tarvik::sat::TPdvSATProcesso driver(TPdvSATModelo::satDinamico_cdecl, config);
  for (auto _ : state) {
    driver.LoadDLLFunctions(SAT_EMULADOR_LIB);
    driver.UnLoadDLLFunctions();
  }
}
BENCHMARK(BM_WorkerStart)->Unit(benchmark::kMillisecond);

// The component as the issue workflow sets it up (log file, coupon saved), or with
// neither when `arquivos` is false; the library in the worker when `processo`.
struct Componente {
  TPdvSAT sat;
  explicit Componente(const fs::path& dir, bool arquivos = true, bool processo = false) {
    sat.SetModelo(TPdvSATModelo::satDinamico_cdecl);
    sat.SetProcessoSeparado(processo);
    sat.ConfigProcesso() = ConfigProcesso();
    sat.SetNomeDLL(SAT_EMULADOR_LIB);
    if (arquivos) sat.ArqLOG = (dir / "PdvSAT.log").string();
    sat.ConfigArquivos().SalvarCFe = arquivos;
    sat.ConfigArquivos().SetPastaCFeVenda((dir / "Vendas").string());
    sat.OnGetcodigoDeAtivacao = [](std::string& chave) { chave = kCodigoAtivacao; };
    sat.Inicializar();
  }
};

// Arg: driver as above.
void BM_FrameConsultarSAT(benchmark::State& state) {
  Componente c(emulador().dir, true, state.range(0) != 0);
  for (auto _ : state) benchmark::DoNotOptimize(c.sat.ConsultarSAT());
}
BENCHMARK(BM_FrameConsultarSAT)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Args: items, 1 with log file and saved coupon / 0 without, driver as above.
void BM_FrameEnviarDadosVenda(benchmark::State& state) {
  Componente c(emulador().dir, state.range(1) != 0, state.range(2) != 0);
  std::string venda = VendaDeTeste(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    c.sat.EnviarDadosVenda(venda);
    if (c.sat.Resposta().codigoDeRetorno() != 6000) state.SkipWithError("venda recusada");
  }
}
BENCHMARK(BM_FrameEnviarDadosVenda)
    ->ArgsProduct({{100, 500}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// The frame alone: the substitute event hands back an answer the emulator gave for
// the same sale, so no library call is timed. Args as above.
void BM_FrameOnlyEnviarDadosVenda(benchmark::State& state) {
  Componente c(emulador().dir, state.range(1) != 0);
  std::string venda = VendaDeTeste(static_cast<int>(state.range(0)));
  c.sat.EnviarDadosVenda(venda);
  std::string gravada = tarvik::base::Utf8ToAnsi(c.sat.RespostaComando());
  c.sat.OnEnviarDadosVenda = [&](const std::string&, std::string& retorno) { retorno = gravada; };
  c.sat.OnGetNumeroSessao = [&](int& numero) { numero = c.sat.Resposta().numeroSessao(); };
  for (auto _ : state) {
    c.sat.EnviarDadosVenda(venda);
    if (c.sat.Resposta().codigoDeRetorno() != 6000) state.SkipWithError("resposta perdida");
  }
}
BENCHMARK(BM_FrameOnlyEnviarDadosVenda)
    ->ArgsProduct({{100, 500}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// The document reader's share of the frame: loading the returned coupon alone.
void BM_ReaderOnly(benchmark::State& state) {
  Componente c(emulador().dir, false);
  c.sat.EnviarDadosVenda(VendaDeTeste(static_cast<int>(state.range(0))));
  std::string cupom = c.sat.CFe().XMLOriginal();
  tarvik::cfe::TCFe cfe;
  for (auto _ : state) cfe.SetXMLString(cupom);
}
BENCHMARK(BM_ReaderOnly)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond);

void BM_FrameOnlyConsultarSAT(benchmark::State& state) {
  Componente c(emulador().dir);
  c.sat.OnConsultarSAT = [&](std::string& retorno) {
    retorno = std::to_string(c.sat.numeroSessao()) + "|08000|SAT em operacao||";
  };
  for (auto _ : state) benchmark::DoNotOptimize(c.sat.ConsultarSAT());
}
BENCHMARK(BM_FrameOnlyConsultarSAT);

}  // namespace

BENCHMARK_MAIN();
