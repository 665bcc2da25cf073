// The issue road of POST /Sat for the 20-item seed sale 160, against the Firebird server
// of TARVIK_FB_* (scripts/bench.sh starts one) and the SAT emulator at zero delay, split
// into its phases: connection (the request's connection test), opening (the data
// module's database and the sale), mapping and tax, XML, the device call itself,
// recording and commit, and the rest (library release, commit, tear-down). Each
// iteration issues a fresh copy of the sale. Also the process's resident memory after
// the issues, against before. Argument 1 runs the road with the journal of issues (as
// the service does), 0 without it: the difference is the journal's cost.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "db/session_pool.h"
#include "ibpt/tabelas_ibpt.h"
#include "journal/diario.h"
#include "model/data_module.h"
#include "model/sat.h"
#include "sat/pdv_sat.h"
#include "test_server.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr int kVenda = 160;

using tarvik::bench::env;

long ResidentKb() {
  std::ifstream status("/proc/self/status");
  std::string key;
  long value = 0;
  while (status >> key) {
    if (key == "VmRSS:") return status >> value, value;
    status.ignore(1 << 10, '\n');
  }
  return 0;
}

class Loja {
 public:
  Loja() : folder_(fs::temp_directory_path() / "tarvik-emissao-bench") {
    fs::remove_all(folder_);
    fs::create_directories(folder_ / "IBPTax");
    fs::copy_file(fs::path(TARVIK_SOURCE_DIR) / "tests/fixtures/ibpt_vendas.csv",
                  folder_ / "IBPTax" / "IBPTax.csv");
    std::ofstream(folder_ / "DudezeRuduz.ini")
        << tarvik::bench::IniDoServidor()
        << "[Sat]\nModelo=1\nDll=" SAT_EMULADOR_LIB "\nProcesso=N\nEmpresa=1\n"
        << "CNPJSoftwareHouse=16716114000172\n";
    std::ofstream(folder_ / "sat-emulador.ini")
        << "[Equipamento]\nCodigoAtivacao=12345678\ncUF=35\nVersoesAceitas=0.07 0.08\n"
        << "PastaEstado=" << (folder_ / "estado").string()
        << "\n[Vinculacao]\nCNPJSoftwareHouse=16716114000172\n"
        << "AssinaturaAC=SGR-SAT SISTEMA DE GESTAO E RETAGUARDA DO SAT\n"
        << "[Emitente]\nCNPJ=61099008000141\nIE=111111110110\n";
    setenv("SAT_EMULADOR_CONFIG", (folder_ / "sat-emulador.ini").c_str(), 1);
  }
  ~Loja() { fs::remove_all(folder_); }
  const fs::path& Pasta() const { return folder_; }

  // A copy of sale 160 under `codigo`, through the columns the tables have.
  void CopiarVenda(int codigo) {
    tarvik::model::TSat sat(folder_);
    tarvik::model::TDataModule1& dm = sat.CriarDataModule();
    sat.AbrirVenda(tarvik::model::TPedido{});
    const std::string n = std::to_string(codigo);
    auto copiar = [&](const std::string& tabela, const std::string& chave) {
      tarvik::model::TDataSet campos(dm.IBD_Ludra);
      campos.SetSQL(
          {"SELECT TRIM(RDB$FIELD_NAME) NOME FROM RDB$RELATION_FIELDS WHERE "
           "RDB$RELATION_NAME = '" +
           tabela + "' ORDER BY RDB$FIELD_POSITION"});
      campos.Open();
      std::string lista, valores;
      for (campos.First(); !campos.Eof(); campos.Next()) {
        const std::string nome = campos.FieldByName("NOME").AsString();
        lista += (lista.empty() ? "" : ", ") + nome;
        valores += (valores.empty() ? "" : ", ") + (nome == chave ? n : nome);
      }
      dm.IBQ_PesqAux.SetSQL({"INSERT INTO " + tabela + " (" + lista + ") SELECT " + valores +
                             " FROM " + tabela + " WHERE " + chave + " = " +
                             std::to_string(kVenda)});
      dm.IBQ_PesqAux.ExecSQL();
    };
    // A code left by an earlier run is replaced.
    dm.IBQ_PesqAux.SetSQL({"DELETE FROM MOVIT WHERE CODMOV = " + n});
    dm.IBQ_PesqAux.ExecSQL();
    dm.IBQ_PesqAux.SetSQL({"DELETE FROM MOVTO WHERE CODIGO = " + n});
    dm.IBQ_PesqAux.ExecSQL();
    copiar("MOVTO", "CODIGO");
    copiar("MOVIT", "CODMOV");
    dm.IBT_Ludra.Commit();
  }

 private:
  fs::path folder_;
};

double Percentil(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(p * v.size()))];
}

void BM_Emissao20Itens(benchmark::State& state) {
  if (env("TARVIK_FB_DATABASE").empty()) return state.SkipWithError("no TARVIK_FB_* server");
  Loja loja;
  const int base_codigo = 700000 + static_cast<int>(std::time(nullptr) % 100000) * 10;
  std::map<std::string, std::vector<double>> fases;
  int codigo = base_codigo;
  long memoria_antes = 0;
  tarvik::db::TPoolSessoes sessoes;  // the service's, shared by its requests
  tarvik::ibpt::TTabelasIBPT tabelas;
  fs::remove(loja.Pasta() / "TarvikDiario.db");
  tarvik::journal::TDiario diario(loja.Pasta() / "TarvikDiario.db");
  for (auto _ : state) {
    state.PauseTiming();
    loja.CopiarVenda(++codigo);
    state.ResumeTiming();
    const auto inicio = Clock::now();
    auto marca = inicio;
    auto fase = [&](const char* nome) {
      auto agora = Clock::now();
      fases[nome].push_back(std::chrono::duration<double, std::milli>(agora - marca).count());
      marca = agora;
    };
    tarvik::model::TAmbiente ambiente;
    ambiente.Sessoes = &sessoes;
    ambiente.TabelasIBPT = &tabelas;
    tarvik::model::TSat sat(loja.Pasta(), ambiente);
    if (state.range(0)) sat.Diario = &diario;
    fase("1_conexao");
    sat.CriarDataModule();
    sat.AbrirVenda(tarvik::model::TPedido{codigo, ""});
    fase("2_abertura");
    sat.AjustaPdvSat();
    const std::string venda = sat.GerarSat();
    fase("3_mapeamento_e_xml");
    // The library's own time of the sale command, as the SAT layer logs it.
    double chamada_ms = 0;
    sat.PdvSat1->OnGravarLog = [&](const std::string& linha, bool&) {
      const std::string prefixo = "  Tempo de Processamento: ";
      if (linha.rfind(prefixo, 0) == 0) {
        std::string segundos = linha.substr(prefixo.size());
        std::replace(segundos.begin(), segundos.end(), ',', '.');
        chamada_ms = std::stod(segundos) * 1000;
      }
    };
    sat.EnviarSat(venda);
    fase("4_envio_e_registro");
    fases["4a_chamada_do_sat"].push_back(chamada_ms);
    fases["4b_registro_e_commit"].push_back(fases["4_envio_e_registro"].back() - chamada_ms);
    if (sat.PdvSat1->Resposta().codigoDeRetorno() != 6000)
      return state.SkipWithError("the emulator refused the sale");
    sat.PdvSat1->DesInicializar();
    sat.DataModule1->IBT_Ludra.Commit();
    sat.LiberarDataModule();
    fase("5_resto");
    fases["0_emissao_sem_chamada"].push_back(
        std::chrono::duration<double, std::milli>(marca - inicio).count() - chamada_ms);
    if (memoria_antes == 0 && codigo == base_codigo + 20) memoria_antes = ResidentKb();
  }
  for (const auto& [nome, tempos] : fases) {
    state.counters[nome + "_p50_ms"] = Percentil(tempos, 0.5);
    state.counters[nome + "_p99_ms"] = Percentil(tempos, 0.99);
  }
  if (memoria_antes) state.counters["rss_crescimento_kb"] = ResidentKb() - memoria_antes;
}
BENCHMARK(BM_Emissao20Itens)->Unit(benchmark::kMillisecond)->Iterations(500)->Arg(0)->Arg(1);

// The journal alone, per sale: the entry before the command, the answer as it arrives
// and the closing once the row is committed (three synchronous commits), on this disk.
void BM_DiarioPorVenda(benchmark::State& state) {
  const fs::path pasta = fs::temp_directory_path() / "tarvik-diario-bench";
  fs::remove_all(pasta);
  {
    tarvik::journal::TDiario diario(pasta / "TarvikDiario.db");
    const std::string venda(6000, 'v');      // a 20-item sale XML
    const std::string resposta(14000, 'r');  // an answer carrying its Base64 coupon
    const std::string chave(44, '3');
    int codmov = 0;
    std::vector<double> tempos;
    for (auto _ : state) {
      const auto inicio = Clock::now();
      const int64_t id = diario.Abrir(++codmov, "1", diario.NovaSessao(), venda);
      diario.GuardarResposta(id, resposta, tarvik::journal::EstadoEmissao::Emitida, chave);
      diario.Registrar(id, false, false);
      tempos.push_back(std::chrono::duration<double, std::milli>(Clock::now() - inicio).count());
    }
    state.counters["p50_ms"] = Percentil(tempos, 0.5);
    state.counters["p99_ms"] = Percentil(tempos, 0.99);
  }
  fs::remove_all(pasta);
}
BENCHMARK(BM_DiarioPorVenda)->Unit(benchmark::kMillisecond)->Iterations(1000)->UseRealTime();

// Prints the issue's own time as lines of the table of scripts/bench.sh: what|measured|goal,
// and after them its phases: fase|run|phase|p50 / p99 ms.
class Razoes : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      auto p50 = run.counters.find("0_emissao_sem_chamada_p50_ms");
      auto p99 = run.counters.find("0_emissao_sem_chamada_p99_ms");
      if (p50 == run.counters.end() || p99 == run.counters.end()) continue;
      const char* diario =
          run.benchmark_name().find("/1/") != std::string::npos ? "com diário" : "sem diário";
      char line[200];
      std::snprintf(
          line, sizeof line,
          "razão|Emissão de 20 itens sem a chamada do SAT, %s, p50 / p99 ms|%.1f / %.1f|< 10 / < "
          "25",
          diario, p50->second.value, p99->second.value);
      lines_.push_back(line);
      for (const auto& [nome, valor] : run.counters) {
        const std::string sufixo = "_p50_ms";
        if (nome.size() <= sufixo.size() || !nome.ends_with(sufixo)) continue;
        const std::string fase = nome.substr(0, nome.size() - sufixo.size());
        auto p99_fase = run.counters.find(fase + "_p99_ms");
        if (p99_fase == run.counters.end()) continue;
        std::snprintf(line, sizeof line, "fase|%s|%s|%.1f / %.1f", diario, fase.c_str(),
                      valor.value, p99_fase->second.value);
        fases_.push_back(line);
      }
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    for (const std::string& line : lines_) std::printf("%s\n", line.c_str());
    for (const std::string& line : fases_) std::printf("%s\n", line.c_str());
  }

 private:
  std::vector<std::string> lines_;
  std::vector<std::string> fases_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  Razoes razoes;
  benchmark::RunSpecifiedBenchmarks(&razoes);
  benchmark::Shutdown();
  return 0;
}
