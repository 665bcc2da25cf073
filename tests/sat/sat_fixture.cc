/*
 * Configures a TPdvSAT to load a SAT library dynamically, either in a worker process or in this
 * one, taking its driver choice from the test parameter. Its log and its CF-e folders go under a
 * temporary folder, and callbacks supply the activation code and the session numbers. LogLines
 * reads that log back, line by line. The free helpers name each driver's instantiation and turn an
 * action's exception into a string or a flag.
 */
#include "sat/sat_fixture.h"

#include <regex>

#include "base/code_page.h"

namespace tarvik::sat::testing {

SatFixture::SatFixture(const char* library) : log_path((dir / "PdvSAT.log").string()) {
  sat.ArqLOG = log_path;
  sat.SetModelo(TPdvSATModelo::satDinamico_cdecl);
  sat.SetProcessoSeparado(GetParam());
  sat.ConfigProcesso().Programa = TARVIK_SAT_WORKER;
  sat.SetNomeDLL(library);
  sat.OnGetcodigoDeAtivacao = [](std::string& chave) { chave = "12345678"; };
  // Every draw is counted, including those made once the queue is empty, where the number the
  // binding drew is left as it is.
  sat.OnGetNumeroSessao = [this](int& numero) {
    ++sorteios;
    if (sessoes.empty()) return;
    numero = sessoes.front();
    sessoes.pop_front();
  };
  sat.ConfigArquivos().SetPastaCFeVenda((dir / "Vendas").string());
  sat.ConfigArquivos().SetPastaEnvio((dir / "Enviado").string());
  sat.ConfigArquivos().SetPastaCFeCancelamento((dir / "Cancelamentos").string());
}

SatFixture::~SatFixture() = default;

std::vector<std::string> SatFixture::LogLines() const {
  // Matches a two-digit-year date, a time with milliseconds and " - ", anchored at the start of
  // the line.
  static const std::regex prefix(R"(^\d\d/\d\d/\d\d \d\d:\d\d:\d\d:\d\d\d - )");
  std::vector<std::string> lines;
  if (!std::filesystem::exists(log_path)) return lines;
  std::string text = testutil::read_file(log_path);
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find("\r\n", start);
    EXPECT_NE(end, std::string::npos) << "log line without CR LF";
    // A last line without CR LF is reported but still read up to the end of the text.
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    std::smatch match;
    EXPECT_TRUE(std::regex_search(line, match, prefix)) << line;
    // When the prefix is missing, the whole line is kept so the failure shows it.
    lines.push_back(base::AnsiToUtf8(match.empty() ? line : line.substr(match.length())));
    start = end + 2;
  }
  return lines;
}

std::string NomeDoDriver(const ::testing::TestParamInfo<bool>& info) {
  return info.param ? "Processo" : "Interno";
}

std::string ErroDe(const std::function<void()>& action) {
  try {
    action();
  } catch (const EPdvSATErro& e) {
    return e.what();
  }
  return "(no error)";
}

bool Levanta(const std::function<void()>& action) {
  try {
    action();
  } catch (const std::exception&) {
    return true;
  }
  return false;
}

}  // namespace tarvik::sat::testing
