// tarvik-tool: the library's pieces for support staff and black-box tests.
#include <cstdio>
#include <cstring>
#include <exception>
#include <iterator>

#include "platform/system_text.h"
#include "tool/command.h"

namespace tarvik::tool {
namespace {

// One line per subcommand, in the order --help lists them.
const Command kCommands[] = {
    {"diario", "[PASTA] [--limite N] | [PASTA] --fechar ID --motivo TEXTO",
     "lista o diário de emissões da instalação (entradas abertas primeiro); --fechar encerra "
     "uma entrada aberta depois de perguntar ao SAT (recusa quando o SAT emitiu o cupom)",
     RunDiario},
    {"extrato",
     "DOCUMENTO.xml [--pdf ARQUIVO] [--png ARQUIVO] [--impressora NOME | --escpos DESTINO] "
     "[--logo ARQUIVO.jpg]",
     "extrato de um cupom CF-e ou DANFE de uma NFC-e em PDF ou PNG, ou impresso (sem saída: "
     "impressora padrão); "
     "DESTINO de ESC/POS: arquivo de dispositivo ou host:porta",
     RunExtrato},
    {"gerar", "CODMOV [--empresa N]",
     "mostra o XML de venda em que uma venda gravada se tornaria, sem enviá-lo", RunGerar},
    {"ibpt", "TABELA NCM", "mostra a linha da tabela IBPT em que o NCM é encontrado", RunIbpt},
    {"ler", "ARQUIVO", "mostra o modelo de um cupom CF-e como JSON", RunLer},
    {"nfce", "gerar CODMOV [--ini PASTA]",
     "gerar: mostra a NFC-e assinada de uma venda gravada (prévia: mostra o próximo número, "
     "sem consumi-lo)",
     RunNfce},
    {"reescrever", "ARQUIVO [--venda] [--identar]",
     "lê um cupom CF-e e o escreve de novo (cupom completo ou dados de venda)", RunReescrever},
    {"validar", "ARQUIVO XSD", "valida um arquivo XML contra um schema XSD", RunValidar},
    {"sat", "LIB COMANDO [ARG] [--ativacao CODIGO] [--log ARQUIVO]",
     "executa um comando do SAT (ConsultarSAT, ConsultarStatusOperacional, EnviarDadosVenda "
     "ARQUIVO, ConsultarNumeroSessao N, ExtrairLogs ARQUIVO) e mostra a resposta",
     RunSat},
};

int PrintHelp(std::FILE* out) {
  std::fprintf(out, "uso: tarvik-tool COMANDO [ARGUMENTOS]\n\ncomandos:\n");
  for (const Command& command : kCommands)
    std::fprintf(out, "  %s %s\n      %s\n", command.name, command.usage, command.summary);
  return out == stdout ? 0 : 2;
}

}  // namespace

}  // namespace tarvik::tool

int main(int argc, char** argv) {
  using namespace tarvik::tool;
  tarvik::platform::UsarUtf8ComoTextoDoSistema();
  if (argc < 2) return PrintHelp(stderr);
  if (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h")) return PrintHelp(stdout);
  for (const Command& command : kCommands) {
    if (std::strcmp(argv[1], command.name) != 0) continue;
    try {
      int status = command.run(Args(argv + 2, argv + argc));
      if (status != kBadUsage) return status;
      std::fprintf(stderr, "uso: tarvik-tool %s %s\n", command.name, command.usage);
      return 2;
    } catch (const std::exception& error) {
      std::fprintf(stderr, "erro: %s\n", error.what());
      return 1;
    }
  }
  std::fprintf(stderr, "comando desconhecido: %s\n", argv[1]);
  return PrintHelp(stderr);
}
