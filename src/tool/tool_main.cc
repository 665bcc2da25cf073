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
     "[--logo ARQUIVO.jpg] [--cupom AD….xml]",
     "extrato de um cupom CF-e ou DANFE de uma NFC-e em PDF ou PNG, ou impresso (sem saída: "
     "impressora padrão); DESTINO de ESC/POS: arquivo de dispositivo ou host:porta; de um "
     "cancelamento (ADC….xml), o extrato de cancelamento, com o cupom cancelado de --cupom "
     "ou achado ao lado (AD<chave>.xml, ou na pasta Vendas vizinha)",
     RunExtrato},
    {"gerar", "CODMOV [--empresa N]",
     "mostra o XML de venda em que uma venda gravada se tornaria, sem enviá-lo", RunGerar},
    {"ibpt", "TABELA NCM", "mostra a linha da tabela IBPT em que o NCM é encontrado", RunIbpt},
    {"ler", "ARQUIVO", "mostra o modelo de um cupom CF-e como JSON", RunLer},
    {"nfce",
     "gerar CODMOV [--ini PASTA] | enviar ARQUIVO [--ini PASTA] | inutilizar SERIE INICIO FIM "
     "JUSTIFICATIVA [--ini PASTA]",
     "gerar: mostra a NFC-e assinada de uma venda gravada (prévia: mostra o próximo número, "
     "sem consumi-lo); enviar: envia uma NFC-e assinada à autoridade (URLAutorizacao do "
     "[NFCe] de PASTA/DudezeRuduz.ini), mostra o protocolo e grava o nfeProc ao lado do "
     "arquivo; inutilizar: inutiliza uma faixa de números nunca emitidos (URLInutilizacao), "
     "grava o procInutNFe em PASTA/Inutilizacoes e passa a numeração do diário para depois "
     "de FIM",
     RunNfce},
    {"reescrever", "ARQUIVO [--venda] [--identar]",
     "lê um cupom CF-e e o escreve de novo (cupom completo ou dados de venda)", RunReescrever},
    {"validar", "ARQUIVO XSD", "valida um arquivo XML contra um schema XSD", RunValidar},
    {"sat",
     "[--ini PASTA] [--lib BIBLIOTECA] [--ativacao -] [--json] [--log ARQUIVO] COMANDO "
     "[ARGUMENTOS]",
     "executa um comando do SAT com a biblioteca, o código de ativação e a assinatura da "
     "instalação (PASTA, padrão: a pasta atual) e mostra a resposta; --ativacao - lê o código "
     "da entrada padrão. Comandos: AtivarSAT SUBCOMANDO CNPJ CUF, "
     "ComunicarCertificadoICPBRASIL CERTIFICADO, AssociarAssinatura CNPJS [ASSINATURA], "
     "TrocarCodigoDeAtivacao OPCAO (lê da entrada padrão o código de emergência, na opção 2, "
     "e o novo código duas vezes), BloquearSAT, DesbloquearSAT, ConfigurarInterfaceDeRede "
     "CONFIG.xml, AtualizarSoftwareSAT, TesteFimAFim VENDA.xml, ExtrairLogs ARQUIVO, "
     "ConsultarSAT, ConsultarStatusOperacional, ConsultarNumeroSessao SESSAO, "
     "ConsultarUltimaSessaoFiscal, EnviarDadosVenda VENDA.xml, CancelarUltimaVenda "
     "CUPOM.xml | CHAVE DADOS.xml",
     RunSat},
};

// Lists every row of kCommands as its name and usage, then its summary on an indented line.
// Returns 0 when help was asked for on stdout and 2 when it is printed on stderr as a usage error.
int PrintHelp(std::FILE* out) {
  std::fprintf(out, "uso: tarvik-tool COMANDO [ARGUMENTOS]\n\ncomandos:\n");
  for (const Command& command : kCommands)
    std::fprintf(out, "  %s %s\n      %s\n", command.name, command.usage, command.summary);
  // The stream decides the status: only an explicit --help or -h reaches here with stdout.
  return out == stdout ? 0 : 2;
}

}  // namespace

}  // namespace tarvik::tool

int main(int argc, char** argv) {
  using namespace tarvik::tool;
  // Called before anything is written, so every message below goes out after it.
  tarvik::platform::UsarUtf8ComoTextoDoSistema();
  // With no subcommand at all, help goes to stderr and the exit status is 2.
  if (argc < 2) return PrintHelp(stderr);
  if (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h")) return PrintHelp(stdout);
  // Exact, case-sensitive match on the name; each row has a different name, so the first match is
  // the only one.
  for (const Command& command : kCommands) {
    if (std::strcmp(argv[1], command.name) != 0) continue;
    try {
      // The subcommand sees only the words after its name, argv[2] to argv[argc-1]; for
      // "tarvik-tool ler x.xml" that is the single word "x.xml".
      int status = command.run(Args(argv + 2, argv + argc));
      // A run returns kBadUsage for wrong arguments, which becomes the row's usage line and exit
      // status 2; any other status, such as RunSat's 0 or 1, passes through unchanged.
      if (status != kBadUsage) return status;
      std::fprintf(stderr, "uso: tarvik-tool %s %s\n", command.name, command.usage);
      return 2;
    } catch (const std::exception& error) {
      // A std::exception thrown from a subcommand, such as RunSat's missing installation folder,
      // ends in one "erro:" line and status 1.
      std::fprintf(stderr, "erro: %s\n", error.what());
      return 1;
    }
  }
  // No row matched: the name is reported, then the full help on stderr, which returns 2.
  std::fprintf(stderr, "comando desconhecido: %s\n", argv[1]);
  return PrintHelp(stderr);
}
