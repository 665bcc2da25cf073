// Requests per second and latency percentiles of the connection test against the
// Firebird server of TARVIK_FB_* (scripts/bench.sh starts one), and of a path that
// does no database work (404), which is the framework's own cost.
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "service/sat_controller.h"
#include "test_server.h"

namespace {

using tarvik::bench::env;

// Runs the HTTP service in this process on a loopback port, serving on its own thread, with a
// config folder whose DudezeRuduz.ini opens the TARVIK_FB_* database.
class Service {
 public:
  // folder_ is declared before context_, so it is already set when context_ is built from it;
  // reordering the fields would break this.
  Service() : folder_(std::filesystem::temp_directory_path() / "tarvik-bench"), context_{folder_} {
    std::filesystem::create_directories(folder_);
    std::ofstream(folder_ / "DudezeRuduz.ini") << tarvik::bench::IniDoServidor();
    tarvik::service::Registry(server_, context_);
    // Port 0 lets the system pick a free port, which port() reports.
    server_.Bind("127.0.0.1", 0);
    thread_ = std::thread([this] { server_.Serve(); });
  }
  // Stop has to come before join, since Serve would otherwise keep the thread running.
  ~Service() {
    server_.Stop();
    thread_.join();
    std::filesystem::remove_all(folder_);
  }
  int port() const { return server_.BoundPort(); }

 private:
  std::filesystem::path folder_;
  tarvik::service::ServiceContext context_;
  tarvik::service::HttpServer server_;
  std::thread thread_;
};

// Times each GET on one keep-alive connection. Only the 201 route needs the database, so the 404
// route also runs without TARVIK_FB_*.
void Requests(benchmark::State& state, const char* path, int expected_status) {
  if (env("TARVIK_FB_DATABASE").empty() && expected_status == 201) {
    state.SkipWithError("TARVIK_FB_* not set: no Firebird server");
    return;
  }
  Service service;
  httplib::Client client("127.0.0.1", service.port());
  client.set_keep_alive(true);
  client.set_tcp_nodelay(true);
  std::vector<double> latencies;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    auto result = client.Get(path);
    latencies.push_back(
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
            .count());
    // The first unexpected answer ends the run; its latency is already recorded.
    if (!result || result->status != expected_status) {
      state.SkipWithError("unexpected answer");
      break;
    }
  }
  if (latencies.empty()) return;
  std::sort(latencies.begin(), latencies.end());
  // Nearest-rank indexes into the sorted latencies; for 1000 samples, p50 is element 500 and p99
  // is element 990.
  state.counters["p50_us"] = latencies[latencies.size() / 2];
  state.counters["p99_us"] = latencies[latencies.size() * 99 / 100];
  // kIsRate divides the request count by the elapsed time, which UseRealTime makes wall-clock
  // time.
  state.counters["req_per_s"] =
      benchmark::Counter(static_cast<double>(latencies.size()), benchmark::Counter::kIsRate);
}

void BM_ConexaoBD(benchmark::State& state) { Requests(state, "/Sat/ConexaoBD", 201); }
void BM_NotFound(benchmark::State& state) { Requests(state, "/Sat/Nada", 404); }

BENCHMARK(BM_ConexaoBD)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_NotFound)->UseRealTime()->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
