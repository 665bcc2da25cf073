// EnviarDadosVenda through the loaded library: a 10-item and a 100-item sale with
// no delay. Goals: under 5 ms and 20 ms.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using EnviarDadosVenda = const char* (*)(int, const char*, const char*);

// Builds the sale input with `items` det elements, numbered from 1. Each det gets nItem i, cProd
// 1000 + i and a numbered xProd, so a 10-item sale has nItem 1..10 and cProd 1001..1010. The ide
// and emit CNPJ, IE and signAC repeat the values written to the configuration in Emulator, and the
// benchmark counts only answers with code 06000.
std::string Sale(int items) {
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><CFe><infCFe versaoDadosEnt=\"0.08\"><ide>"
      "<CNPJ>12345678000195</CNPJ><signAC>ASSINATURA-DE-TESTE-DO-AC</signAC>"
      "<numeroCaixa>001</numeroCaixa></ide><emit><CNPJ>11222333000181</CNPJ>"
      "<IE>110042490114</IE><indRatISSQN>N</indRatISSQN></emit><dest/>";
  for (int i = 1; i <= items; ++i) {
    xml += "<det nItem=\"" + std::to_string(i) + "\"><prod><cProd>" + std::to_string(1000 + i) +
           "</cProd><xProd>PRODUTO DE TESTE NUMERO " + std::to_string(i) +
           "</xProd><NCM>73181500</NCM><CFOP>5102</CFOP><uCom>UN</uCom><qCom>1.5000</qCom>"
           "<vUnCom>3.99</vUnCom><indRegra>A</indRegra></prod><imposto>"
           "<vItem12741>1.50</vItem12741><ICMS><ICMS00><Orig>0</Orig><CST>00</CST>"
           "<pICMS>18.00</pICMS></ICMS00></ICMS><PIS><PISAliq><CST>01</CST><vBC>5.99</vBC>"
           "<pPIS>0.0165</pPIS></PISAliq></PIS><COFINS><COFINSAliq><CST>01</CST>"
           "<vBC>5.99</vBC><pCOFINS>0.0760</pCOFINS></COFINSAliq></COFINS></imposto></det>";
  }
  return xml +
         "<total><DescAcrEntr><vDescSubtot>1.00</vDescSubtot></DescAcrEntr></total><pgto><MP>"
         "<cMP>01</cMP><vMP>1000.00</vMP></MP></pgto></infCFe></CFe>";
}

class Emulator {
 public:
  // Each process gets its own temporary folder holding the configuration file. The environment
  // variable names that file and is set before the library is loaded or called.
  Emulator() {
    dir_ = fs::temp_directory_path() / ("sat-emulador-bench-" + std::to_string(getpid()));
    fs::create_directories(dir_);
    std::ofstream(dir_ / "sat-emulador.ini")
        << "[Equipamento]\nCodigoAtivacao=12345678\nPastaEstado=estado\n"
           "[Vinculacao]\nCNPJSoftwareHouse=12345678000195\n"
           "AssinaturaAC=ASSINATURA-DE-TESTE-DO-AC\n"
           "[Emitente]\nCNPJ=11222333000181\nIE=110042490114\n";
    setenv("SAT_EMULADOR_CONFIG", (dir_ / "sat-emulador.ini").c_str(), 1);
    // When loading fails, handle_ and send_ stay null and the benchmark skips with an error
    // instead of calling through a null pointer.
    handle_ = dlopen(SAT_EMULADOR_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (handle_) send_ = reinterpret_cast<EnviarDadosVenda>(dlsym(handle_, "EnviarDadosVenda"));
  }
  // The library is unloaded before the folder with its configuration and state is removed.
  ~Emulator() {
    if (handle_) dlclose(handle_);
    fs::remove_all(dir_);
  }
  EnviarDadosVenda send() const { return send_; }

 private:
  fs::path dir_;
  void* handle_ = nullptr;
  EnviarDadosVenda send_ = nullptr;
};

void BM_EnviarDadosVenda(benchmark::State& state) {
  Emulator emulator;
  if (!emulator.send()) {
    state.SkipWithError("library not loaded");
    return;
  }
  std::string sale = Sale(static_cast<int>(state.range(0)));
  // Session 1 runs before the timed loop, so the measured calls start at session 2.
  emulator.send()(1, "12345678", sale.c_str());  // makes the key pair once
  int session = 2;
  for (auto _ : state) {
    // The modulo keeps session numbers within six digits. Characters 7..11 of the answer are the
    // return code, after the six-digit session and its bar: "000002|06000|..." passes. Any other
    // code stops the run and shows the answer as the error text.
    const char* answer = emulator.send()(session++ % 999999, "12345678", sale.c_str());
    if (std::string(answer).compare(7, 5, "06000") != 0) {
      state.SkipWithError(answer);
      break;
    }
    benchmark::DoNotOptimize(answer);
  }
}
BENCHMARK(BM_EnviarDadosVenda)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
