// GET /Sat/Saude: what support and monitoring need to know at a glance. Every check
// runs on its own; one failing says why and does not stop the others.
#include <exception>
#include <string>

#include "base/date_time.h"
#include "base/text.h"
#include "ibpt/pdv_ibptax.h"
#include "model/connection.h"
#include "model/sat.h"
#include "platform/printer.h"
#include "receipt/escpos_destino.h"
#include "sat/pdv_sat.h"
#include "service/sat_controller.h"

namespace tarvik::service {
namespace {

using Json = nlohmann::ordered_json;

// Caps the open, rejected and pending lists at this many entries, but the count of notes waiting
// for the authority is always the full number.
constexpr int kEntradasMostradas = 20;

// Keeps only the date, as the IBPT validity fields show it.
std::string data(base::TDateTime valor) { return base::FormatDateTime("yyyy-mm-dd", valor); }

// Runs `check`; an error becomes {"Erro": message} and marks the report unhealthy.
template <typename Check>
Json verificar(bool& saudavel, Check&& check) {
  // A check marks `saudavel` false itself when its result is unhealthy, and a thrown error does so
  // here. Either way, one check failing still lets the later checks run.
  try {
    return check(saudavel);
  } catch (const std::exception& erro) {
    saudavel = false;
    return Json{{"Ok", false}, {"Erro", erro.what()}};
  }
}

// Without a journal, or with one that is unavailable, the report is unhealthy and names the cause.
// Otherwise it lists at most kEntradasMostradas open entries and the last recovery.
Json diario(journal::TDiario* diario, bool& saudavel) {
  if (!diario) {
    saudavel = false;
    return Json{{"Ok", false}, {"Erro", "Sem diário de emissões"}};
  }
  Json json{{"Arquivo", diario->Arquivo().string()}};
  if (!diario->Disponivel()) {
    saudavel = false;
    json["Ok"] = false;
    json["Erro"] = diario->Problema();
    return json;
  }
  Json pendentes = Json::array();
  for (const journal::TEmissao& e : diario->Pendentes()) {
    // The list stops before its twenty-first entry: with 25 open entries, 20 are listed and Ok is
    // still false.
    if (pendentes.size() == kEntradasMostradas) break;
    pendentes.push_back(Json{{"Codmov", e.Codmov},
                             {"Empresa", e.Empresa},
                             {"Sessao", e.Sessao},
                             {"Tipo", journal::NomeTipo(e.Tipo)},
                             {"Estado", journal::NomeEstado(e.Estado)},
                             {"Criada", e.Criada},
                             {"Observacao", e.Observacao}});
  }
  // An open entry is a coupon the device may have issued and no row records yet.
  if (!pendentes.empty()) saudavel = false;
  json["Ok"] = pendentes.empty();
  json["Pendentes"] = pendentes;
  // The last recovery is shown whenever the journal is available, open entries or not, so an
  // earlier failure stays visible.
  const journal::TRecuperacao r = diario->UltimaRecuperacao();
  json["UltimaRecuperacao"] = Json{{"Momento", r.Momento},
                                   {"Registradas", r.Registradas},
                                   {"NaoEmitidas", r.NaoEmitidas},
                                   {"Pendentes", r.Pendentes},
                                   {"Erro", r.Erro}};
  return json;
}

// A note issued offline must reach the authority within 24 hours of its issue: the
// report fails this long before.
constexpr double kHorasAlertaContingencia = 20;

// The NFC-e notes issued offline: those waiting for the authority (how many, the oldest)
// and those it refused; and the authority's own status.
Json nfce(const ServiceContext& context, const model::TConfiguracao& config, bool& saudavel) {
  // The check starts healthy, and the offline waiting list or the rejected list can turn it false.
  // `saudavel` follows only at the end.
  Json json{{"Ok", true}};
  if (journal::TDiario* diario = context.Diario.get(); diario && diario->Disponivel()) {
    const std::vector<journal::TEmissao> pendentes =
        diario->Transmissoes(journal::TransmissaoNfce::Pendente);
    Json contingencia{{"Pendentes", pendentes.size()}};
    if (!pendentes.empty()) {
      // The front entry is reported as the oldest one.
      const journal::TEmissao& antiga = pendentes.front();
      const std::string limite = base::FormatDateTime(
          "yyyy-mm-dd hh:nn:ss", base::Now() - kHorasAlertaContingencia / 24.0);
      contingencia["MaisAntiga"] = Json{{"Chave", antiga.Chave}, {"Criada", antiga.Criada}};
      if (antiga.Criada < limite) {
        json["Ok"] = false;
        json["Erro"] =
            "NFC-e emitida em contingência perto do prazo de 24 horas para a transmissão";
      }
    }
    json["Contingencia"] = contingencia;
    Json rejeitadas = Json::array();
    for (const journal::TEmissao& e : diario->Transmissoes(journal::TransmissaoNfce::Rejeitada)) {
      if (rejeitadas.size() == kEntradasMostradas) break;
      rejeitadas.push_back(Json{{"Codmov", e.Codmov},
                                {"Chave", e.Chave},
                                {"Criada", e.Criada},
                                {"Observacao", e.Observacao}});
    }
    if (!rejeitadas.empty()) {
      json["Ok"] = false;
      // The deadline message, set first, takes precedence over this one.
      if (!json.contains("Erro")) json["Erro"] = "NFC-e emitida em contingência rejeitada";
    }
    json["Rejeitadas"] = rejeitadas;
  }
  model::TConfigNfce nfce = config.Nfce;
  // Only the copy's paths are anchored to the working folder, and the configuration read earlier
  // stays as it was.
  model::AncorarCaminhos(nfce, context.WorkingFolder);
  // The authority is asked even without a journal. Its own Ok does not change this check's Ok.
  json["Autoridade"] = context.StatusAutoridade->Consultar(nfce);
  if (!json["Ok"].get<bool>()) saudavel = false;
  return json;
}

// Opening and closing a connection is the whole test; a failure throws, and verificar reports it.
Json banco(model::TConnection& conexao, bool&) {
  conexao.Open();
  conexao.Close();
  return Json{{"Ok", true}};
}

// Healthy only when the library loads and releases without throwing. After a throw, verificar's
// error replaces this JSON, file name included.
Json biblioteca(const model::TConfiguracao& config, bool&) {
  sat::TPdvSAT sat;
  model::AjustarBibliotecaSat(sat, config);
  sat.Config().infCFe_versaoDadosEnt = 0.07;  // no version query: loading only
  Json json{{"Arquivo", sat.NomeDLL()}};
  sat.Inicializar();
  sat.DesInicializar();
  json["Ok"] = true;
  return json;
}

Json tabela_ibpt(const std::filesystem::path& pasta, bool& saudavel) {
  const std::filesystem::path arquivo = pasta / "IBPTax" / "IBPTax.csv";
  ibpt::TPdvIBPTax tabela;
  tabela.AbrirTabela(arquivo);
  // Truncating Now to a whole number drops the time of day, so the last day of validity still
  // counts as valid.
  const base::TDateTime hoje = base::TDateTime(static_cast<int64_t>(base::Now()));
  const bool vigente = tabela.VigenciaInicio() <= hoje && hoje <= tabela.VigenciaFim();
  if (!vigente) saudavel = false;
  return Json{{"Ok", vigente},
              {"Arquivo", arquivo.string()},
              {"VigenciaInicio", data(tabela.VigenciaInicio())},
              {"VigenciaFim", data(tabela.VigenciaFim())},
              {"Versao", tabela.VersaoArquivo()}};
}

Json impressora(const model::TConfiguracao& config, bool& saudavel) {
  Json json{{"Nome", config.Sat.Impressora}};
  // An ESC/POS destination needs no CUPS lookup and always counts as found.
  if (receipt::EhDestinoEscPos(config.Sat.Impressora)) {
    json["Ok"] = true;
    json["Tipo"] = "escpos";  // a raw thermal printer: not a CUPS destination
    return json;
  }
  // An empty name is reported as a missing default printer, by the error chosen below.
  const std::optional<std::string> destino = platform::FindPrinter(config.Sat.Impressora);
  if (!destino) saudavel = false;
  json["Ok"] = destino.has_value();
  json["Destino"] = destino.value_or("");
  if (!destino)
    json["Erro"] = config.Sat.Impressora.empty() ? "Nenhuma impressora padrão no CUPS"
                                                 : "Impressora desconhecida do CUPS";
  return json;
}

}  // namespace

void SaudeSAT(const ServiceContext& context, const HttpRequest&, HttpResponse& response) {
  bool saudavel = true;
  // Status is placed first so it leads the ordered output, and it is filled in at the end.
  Json relatorio{{"Status", ""}};
  relatorio["Diario"] =
      verificar(saudavel, [&](bool& s) { return diario(context.Diario.get(), s); });

  model::TConnection conexao;
  model::TConfiguracao config;
  // A configuration error does not stop the report: the later checks run with whatever
  // configuration and connection were set up.
  const std::string configuracao = model::SetupConnection(conexao, config, context.WorkingFolder);
  conexao.Pool = context.Sessoes.get();
  if (configuracao != "OK") {
    saudavel = false;
    relatorio["Configuracao"] = Json{{"Ok", false}, {"Erro", configuracao}};
  }
  relatorio["BancoDeDados"] = verificar(saudavel, [&](bool& s) { return banco(conexao, s); });
  // Model "65" runs the NFC-e checks in place of the SAT library's.
  if (base::Trim(config.Sat.Modelo) == "65")
    relatorio["NFCe"] = verificar(saudavel, [&](bool& s) { return nfce(context, config, s); });
  else
    relatorio["BibliotecaSAT"] =
        verificar(saudavel, [&](bool& s) { return biblioteca(config, s); });
  relatorio["TabelaIBPT"] =
      verificar(saudavel, [&](bool& s) { return tabela_ibpt(context.WorkingFolder, s); });
  relatorio["Impressora"] = verificar(saudavel, [&](bool& s) { return impressora(config, s); });
  relatorio["Status"] = saudavel ? "OK" : "Falha";
  // 503 when any check failed, 200 otherwise; the body is the same report either way.
  response.Status(saudavel ? 200 : 503);
  response.Send(relatorio);
}

}  // namespace tarvik::service
